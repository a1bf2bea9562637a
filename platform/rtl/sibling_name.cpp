/*
 * Appends a tail to a file path. When the last component would grow too long, it keeps only the
 * start of the name and adds a hash, so the same input always gives the same path.
 */
#include "platform/rtl/sibling_name.h"

#include <cinttypes>
#include <cstdio>

#include "platform/rtl/fnv_hash.h"
#include "platform/rtl/utf8_text.h"

namespace corvane {

std::string SiblingPath(const std::string& path, const std::string& tail, std::size_t reserve) {
    if (path.empty()) return {};
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(start);
    if (name.size() + tail.size() + reserve <= kMaxFileNameBytes) return path + tail;
    // Two long names that share their first bytes keep apart by the hash.
    char hash[18];
    std::snprintf(hash, sizeof hash, "~%016" PRIx64, Fnv1a64(name));
    // The hash takes 17 bytes; e.g. a 250-byte name with ":journal" and reserve 4 uses 29 bytes,
    // leaving 226 of the name.
    const std::size_t used = tail.size() + reserve + (sizeof hash - 1);
    const std::size_t room = used < kMaxFileNameBytes ? kMaxFileNameBytes - used : 0;
    return path.substr(0, start) + Utf8Prefix(name, room) + hash + tail;
}

}  // namespace corvane
