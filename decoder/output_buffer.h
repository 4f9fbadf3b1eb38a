// Text on its way to a stream, gathered in blocks: a report of any length is written as it is
// made, in few large writes.
#ifndef DDSPULSE_INSPECT_OUTPUT_BUFFER_H
#define DDSPULSE_INSPECT_OUTPUT_BUFFER_H

#include <array>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace ddspulse::inspect {

class OutputBuffer {
  public:
    explicit OutputBuffer(std::ostream& out) : out_(out) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() { flush(); }

    OutputBuffer& operator<<(std::string_view text) {
        if (text.size() > block_.size() - used_) {
            flush();
            if (text.size() > block_.size()) {
                out_.write(text.data(), static_cast<std::streamsize>(text.size()));
                return *this;
            }
        }
        std::memcpy(block_.data() + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    OutputBuffer& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <typename Whole, typename = std::enable_if_t<std::is_integral_v<Whole>>>
    OutputBuffer& operator<<(Whole value) {
        constexpr std::size_t kMostDigits = 24;
        char* at = room(kMostDigits);
        commit(static_cast<std::size_t>(std::to_chars(at, at + kMostDigits, value).ptr - at));
        return *this;
    }

    // Room for `n` bytes written in place and then committed; null when a block cannot hold n.
    char* room(std::size_t n) {
        if (n > block_.size()) return nullptr;
        if (n > block_.size() - used_) flush();
        return block_.data() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    void flush() {
        if (used_ > 0) out_.write(block_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

  private:
    std::ostream& out_;
    std::array<char, 1 << 16> block_;
    std::size_t used_ = 0;
};

}  // namespace ddspulse::inspect

#endif
