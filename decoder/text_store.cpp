/*
 * Copies texts into large blocks that the store owns and hands out views of the copies. Both keep
 * functions take their space from room; blocks are added but not freed here.
 */
#include "text_store.h"

#include <cstring>

namespace ddspulse::inspect {

char* TextStore::room(std::size_t size) {
    constexpr std::size_t kBlockBytes = 1 << 16;
    if (size > kBlockBytes / 4) {
        // A long text gets a block of its own, and the one being filled goes on.
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        return blocks_.back().get();
    }
    // What is left of the old block is given up, less than 16 KiB, since larger texts went the
    // other way.
    if (size > left_) {
        blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockBytes]));
        free_ = blocks_.back().get();
        left_ = kBlockBytes;
    }
    char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

std::string_view TextStore::keep(std::string_view text) {
    if (text.empty()) return {};
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

std::string_view TextStore::keep_joined(std::initializer_list<std::string_view> pieces) {
    // Sizes are summed first, so that one unbroken stretch holds all the pieces.
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    if (size == 0) return {};
    char* at = room(size);
    char* p = at;
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    }
    return {at, size};
}

}  // namespace ddspulse::inspect
