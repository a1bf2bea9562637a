/*
 * Indexes a TSharedLines by URL with open addressing, storing line numbers instead of URLs. Each
 * slot keeps a 32-bit hash of the case-folded, login-free URL and its line plus one; comparisons
 * read the URL back from the lines. Find and Insert share Probe's linear walk from hash & mask to
 * the matching slot or the first empty one. Insert grows the table first so it stays at most half
 * full.
 */
#include "engine/queue/url_line_index.h"

#include <string>

#include "engine/parse/url_model.h"

namespace corvane {
namespace {

// ASCII letters only; other bytes compare as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the text in lower case, folded to 32 bits.
std::uint32_t CaseHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(Lower(c));
        hash *= 1099511628211ULL;
    }
    // XORs the high half into the low half so all 64 bits affect the 32 kept.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool EqualWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The URL as the index compares it. A login in front of the host names no other item: the site's
// own links without it lead to the item (and file) the start URL's login brought.
std::string_view Key(std::string_view url, std::string& buffer) {
    // With no '@' there is no login to strip, so the view is used as is without building a string.
    if (url.find('@') == std::string_view::npos) return url;
    buffer = URLWithoutLogin(std::string(url));
    return buffer;
}

}  // namespace

void TURLLineIndex::Clear() {
    slots_.clear();
    used_ = 0;
}

std::size_t TURLLineIndex::Probe(std::string_view key, std::uint32_t hash, const TSharedLines& lines) const {
    // Sizes are 64 times a power of two, so the mask wraps the walk around the table.
    const std::size_t mask = slots_.size() - 1;
    std::string buffer;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        // An empty slot ends the walk, and one always exists because the table is at most half
        // full.
        if (slot.LinePlusOne == 0) return i;
        // The hash is compared first, so URLs are read back only on a hash match.
        if (slot.Hash == hash && EqualWithoutCase(Key(lines[slot.LinePlusOne - 1], buffer), key)) return i;
    }
}

std::size_t TURLLineIndex::Find(std::string_view url, const TSharedLines& lines) const {
    // This also covers the table before its first Grow, when slots_ is still empty.
    if (used_ == 0) return kNone;
    std::string buffer;
    const std::string_view key = Key(url, buffer);
    const Slot& slot = slots_[Probe(key, CaseHash(key), lines)];
    return slot.LinePlusOne == 0 ? kNone : slot.LinePlusOne - 1;
}

std::size_t TURLLineIndex::Insert(std::size_t line, const TSharedLines& lines) {
    // With 32 used in 64 slots, 33 * 2 = 66 > 64, so the table grows to 128 before inserting.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    std::string buffer;
    const std::string_view url = Key(lines[line], buffer);
    const std::uint32_t hash = CaseHash(url);
    Slot& slot = slots_[Probe(url, hash, lines)];
    // An equal URL already present keeps its line; the new line is not indexed.
    if (slot.LinePlusOne != 0) return slot.LinePlusOne - 1;
    slot.Hash = hash;
    // Stored plus one, since 0 marks an empty slot.
    slot.LinePlusOne = static_cast<std::uint32_t>(line + 1);
    ++used_;
    return line;
}

void TURLLineIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.LinePlusOne == 0) continue;
        std::size_t i = slot.Hash & mask;
        while (slots_[i].LinePlusOne != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

}  // namespace corvane
