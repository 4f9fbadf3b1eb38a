// Sending words and register sequences: every byte on the bus passes through here.
// Inline: they run for every word, and the calls would cost as much as the driver calls.
#ifndef DDSPULSE_REGISTER_WORD_H
#define DDSPULSE_REGISTER_WORD_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "board_state.h"
#include "word_layout.h"

namespace ddspulse {

// One write of a command's sequence; the driver's result unchanged.
inline int write_register(const layout::RegisterWrite& write) {
    return write_register(write.offset, write.value);
}

// The writes from `first` to `last` in order; the first failure ends them and is returned.
inline int write_registers(const layout::RegisterWrite* first, const layout::RegisterWrite* last) {
    for (; first != last; ++first) {
        if (int r = write_register(*first)) return r;
    }
    return 0;
}

template <std::size_t... Index>
inline int send_bytes(PortAddress data_port, std::uint32_t word, std::index_sequence<Index...>) {
    constexpr int kBytes = static_cast<int>(sizeof...(Index));
    int r = 0;
    // One call per byte, spelt out: && stops at the first failed write.
    (void)(... && ((r = kx_outp(data_port, layout::word_byte(word, kBytes, Index))) == 0));
    return r;
}

// Sends the low kBytes bytes of word to REG_DATA, most significant first.
// Stops at the first failed write and returns its result; 0 when all were written.
template <int kBytes>
inline int send_word(std::uint32_t word) {
    // Nothing calls back into the library, so the port stays put for the whole word.
    return send_bytes(register_port(REG_DATA), word,
                      std::make_index_sequence<static_cast<std::size_t>(kBytes)>{});
}

}  // namespace ddspulse

#endif
