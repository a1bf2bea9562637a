/*
 * Gives each queued URL a distinct local file name. Add turns the URL into a local path and claims
 * that path's 64-bit hash through Take. When the hash is already claimed, Add tries "~n" names in
 * the same folder and records the winner in renamed_ for RenamedTo.
 */
#include "engine/queue/local_name_index.h"

#include "engine/parse/mirror_naming.h"
#include "platform/rtl/fnv_hash.h"
#include "platform/rtl/string_list.h"

namespace corvane {

void LocalNameIndex::Clear() {
    taken_.clear();
    taken_count_ = 0;
    renamed_.clear();
}

bool LocalNameIndex::Take(std::uint64_t path_hash) {
    // Zero marks an empty slot, so a zero hash is stored as 1.
    if (path_hash == 0) path_hash = 1;
    // Keeps the table at most half full: it starts at 64 slots and doubles, so its size stays a
    // power of two for the mask.
    if ((taken_count_ + 1) * 2 > taken_.size()) {
        std::vector<std::uint64_t> old = std::move(taken_);
        taken_.assign(old.empty() ? 64 : old.size() * 2, 0);
        for (const std::uint64_t key : old) {
            if (key == 0) continue;
            // Old keys are placed again with the same fold-and-mask probe, since the mask changed.
            std::size_t i = (key ^ (key >> 32)) & (taken_.size() - 1);
            while (taken_[i] != 0) i = (i + 1) & (taken_.size() - 1);
            taken_[i] = key;
        }
    }
    std::size_t i = (path_hash ^ (path_hash >> 32)) & (taken_.size() - 1);
    for (; taken_[i] != 0; i = (i + 1) & (taken_.size() - 1))
        if (taken_[i] == path_hash) return false;
    taken_[i] = path_hash;
    ++taken_count_;
    return true;
}

void LocalNameIndex::Add(const std::string& url, bool recorded_page) {
    // Any absolute folder will do: only the part under it is compared.
    const std::string path = GetLocalFileName("/", "", url);
    if (path.empty()) return;
    const std::string page_name = recorded_page ? PageFileName(url) : std::string();
    // A plain URL whose own path was free keeps its name and records no rename.
    if (page_name.empty() && Take(Fnv1a64(path))) return;
    const std::size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash + 1);
    const std::string name = page_name.empty() ? path.substr(slash + 1) : page_name;
    // A recorded page tries its page name as it is first; then come name~2, name~3, ...
    for (int n = page_name.empty() ? 2 : 1;; ++n) {
        const std::string candidate = n == 1 ? name : NameWithSuffix(name, "~" + std::to_string(n));
        if (Take(Fnv1a64(dir + candidate))) {
            // Keyed in lower case, so RenamedTo finds the URL in any spelling of case.
            renamed_.emplace(LowerCase(url), candidate);
            return;
        }
    }
}

std::string LocalNameIndex::RenamedTo(const std::string& url) const {
    if (renamed_.empty()) return "";
    const auto found = renamed_.find(LowerCase(url));
    return found == renamed_.end() ? "" : found->second;
}

}  // namespace corvane
