// Text that stays where it is put, in large blocks: a trace may hold a warning a line, and
// their messages kept this way cost their bytes and no allocation each.
#ifndef DDSPULSE_INSPECT_TEXT_STORE_H
#define DDSPULSE_INSPECT_TEXT_STORE_H

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace ddspulse::inspect {

class TextStore {
  public:
    // A copy of `text` that lives as long as the store, or the store it is moved to.
    std::string_view keep(std::string_view text);
    // The pieces kept as one text, in order.
    std::string_view keep_joined(std::initializer_list<std::string_view> pieces);

  private:
    char* room(std::size_t size);  // for a text of `size` bytes, 1 or more

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;  // bytes at free_
};

}  // namespace ddspulse::inspect

#endif
