/*
 * Holds lines in chunks of 1024 strings that copies share, and copies a chunk only on write. Each
 * chunk is stamped with the Share count it was made or copied under. Every write goes through
 * Owned, which swaps a chunk stamped before the latest Share for a private copy, so copies taken
 * earlier keep the old strings.
 */
#include "engine/queue/shared_lines.h"

namespace corvane {

TSharedLines::Chunk& TSharedLines::Owned(std::size_t chunk) {
    // A stamp that differs means another TSharedLines may hold this chunk; the new copy gets the
    // current count, so further writes skip copying until the next Share.
    if (made_[chunk] != shares_) {
        chunks_[chunk] = std::make_shared<Chunk>(*chunks_[chunk]);
        made_[chunk] = shares_;
    }
    return *chunks_[chunk];
}

std::string& TSharedLines::Mutable(std::size_t i) { return Owned(i / kChunk)[i % kChunk]; }

void TSharedLines::push_back(std::string line) {
    // At 0, 1024, 2048… lines a new chunk starts, stamped with the current count so it counts as
    // owned; a partly filled last chunk still goes through Owned.
    if (size_ % kChunk == 0) {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(kChunk);
        chunks_.push_back(std::move(chunk));
        made_.push_back(shares_);
    }
    Owned(chunks_.size() - 1).push_back(std::move(line));
    ++size_;
}

void TSharedLines::clear() {
    chunks_.clear();
    made_.clear();
    size_ = 0;
}

TSharedLines TSharedLines::Share() {
    // Both sides then hold every chunk as one made before the share: either copies what it changes.
    ++shares_;
    return *this;
}

std::vector<std::string> TSharedLines::ToVector() const {
    std::vector<std::string> lines;
    lines.reserve(size_);
    for (const auto& chunk : chunks_) lines.insert(lines.end(), chunk->begin(), chunk->end());
    return lines;
}

std::string TSharedLines::Text() const {
    std::size_t bytes = 0;
    for (const auto& chunk : chunks_)
        for (const auto& line : *chunk) bytes += line.size() + 2;
    std::string text;
    text.reserve(bytes);
    for (const auto& chunk : chunks_) {
        for (const auto& line : *chunk) {
            text += line;
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace corvane
