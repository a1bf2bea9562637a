#pragma once
// The queue's URLs without regard to letter case or to a login in front of the host, as the line of
// each URL: the URL set the parse worker tests new links against, the place a write-back lands, and
// the test for a URL listed twice in a queue file, all in one table that copies no URL.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/queue/shared_lines.h"

namespace corvane {

class TURLLineIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void Clear();
    // The line of the URL in lines; kNone when it is not there.
    std::size_t Find(std::string_view url, const TSharedLines& lines) const;
    // Adds the URL line unless an equal URL is in; returns the line that holds the URL (line when added).
    std::size_t Insert(std::size_t line, const TSharedLines& lines);
    std::size_t Size() const { return used_; }

private:
    struct Slot {
        std::uint32_t Hash = 0;
        std::uint32_t LinePlusOne = 0;  // 0: empty
    };
    // The slot of the URL's key, or the empty slot where it would go.
    std::size_t Probe(std::string_view key, std::uint32_t hash, const TSharedLines& lines) const;
    void Grow();

    std::vector<Slot> slots_;  // open addressing, at most half full
    std::size_t used_ = 0;
};

}  // namespace corvane
