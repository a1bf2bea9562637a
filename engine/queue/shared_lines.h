#pragma once
// A queue's lines in chunks that copies share. A copy (the snapshot a queue file write is made from)
// costs one reference per chunk, so it is taken under the queue's lock in no time; a later change
// copies the chunk it touches first, so the copy never sees it and needs no lock to be read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class TSharedLines {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::string& operator[](std::size_t i) const { return (*chunks_[i / kChunk])[i % kChunk]; }
    // The line to change in place.
    std::string& Mutable(std::size_t i);
    void push_back(std::string line);
    void clear();

    // A copy sharing every chunk; from now on a change here copies its chunk first.
    TSharedLines Share();
    std::vector<std::string> ToVector() const;
    // The lines as a queue file holds them: each ended by CR LF.
    std::string Text() const;

private:
    static constexpr std::size_t kChunk = 1024;
    using Chunk = std::vector<std::string>;
    // A chunk made before the newest Share may be read by a copy: it is never changed again.
    Chunk& Owned(std::size_t chunk);

    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::vector<std::uint64_t> made_;  // per chunk: the Share count when it was made
    std::uint64_t shares_ = 0;
    std::size_t size_ = 0;
};

}  // namespace corvane
