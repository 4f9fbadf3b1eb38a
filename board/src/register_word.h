// Sending words and register sequences: every byte on the bus passes through here.
// Each byte is its own driver call, spelt out, with no loop around it: the calls cost as much
// as the driver's own work, so nothing else may.
#ifndef DDSPULSE_REGISTER_WORD_H
#define DDSPULSE_REGISTER_WORD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "board_state.h"
#include "word_layout.h"

// For the few functions that more than one entry point shares, so that none pays a call more.
#if defined(__GNUC__)
#define DDSPULSE_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define DDSPULSE_ALWAYS_INLINE __forceinline
#else
#define DDSPULSE_ALWAYS_INLINE inline
#endif

namespace ddspulse {

// Sends the low kBytes bytes of word to the data port, most significant first, from byte Index
// on. Stops at the first failed write and returns its result; 0 when all were written.
template <int kBytes, int Index = 0>
inline int send_word(PortAddress data_port, std::uint32_t word) {
    if constexpr (Index == kBytes) {
        return 0;
    } else {
        if (int r = kx_outp(data_port, layout::word_byte(word, kBytes, Index))) return r;
        return send_word<kBytes, Index + 1>(data_port, word);
    }
}

// The data port is taken once: nothing calls back into the library, so it stays put.
inline PortAddress data_port() {
    return register_port(REG_DATA);
}

template <std::size_t First, std::size_t N, std::size_t... Index>
inline int write_each(int base, const std::array<layout::RegisterWrite, N>& writes,
                      std::index_sequence<Index...>) {
    int r = 0;
    (void)(... && ((r = kx_outp(port_of(base, writes[First + Index].offset),
                                writes[First + Index].value)) == 0));
    return r;
}

// A command's writes from writes[First] on, in order; the first failure ends them and is
// returned. The port base is read once: nothing calls back into the library to change it.
template <std::size_t First = 0, std::size_t N>
inline int write_sequence(const std::array<layout::RegisterWrite, N>& writes) {
    static_assert(First < N);
    return write_each<First>(board_state.port_base, writes, std::make_index_sequence<N - First>{});
}

}  // namespace ddspulse

#endif
