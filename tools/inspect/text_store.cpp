#include "text_store.h"

#include <cstring>

namespace ddspulse::inspect {

std::string_view TextStore::keep(std::string_view text) {
    constexpr std::size_t kBlockBytes = 1 << 16;
    if (text.empty()) return {};
    char* at = nullptr;
    if (text.size() > kBlockBytes / 4) {
        // A long text gets a block of its own, and the one being filled goes on.
        blocks_.push_back(std::unique_ptr<char[]>(new char[text.size()]));
        at = blocks_.back().get();
    } else {
        if (text.size() > left_) {
            blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockBytes]));
            free_ = blocks_.back().get();
            left_ = kBlockBytes;
        }
        at = free_;
        free_ += text.size();
        left_ -= text.size();
    }
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

}  // namespace ddspulse::inspect
