/*
 * Tests a text in blocks that shrink towards its end: 16 bytes with SSE2, then 8 in a word, then
 * one by one. The three tests have to accept the same bytes, or the answer would depend on the
 * machine or on where a character falls.
 */
#include "plain_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ddspulse::inspect {
namespace {

bool plain_byte(char c) {
    // A plain char may be signed, so the range is tested on the unsigned value.
    auto byte = static_cast<std::uint8_t>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// Whether any byte of `x` is zero, or below 0x20 (each exact for the word as a whole).
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;
// Taking 1 from a zero byte sets its high bit, and `~x` drops bytes that had it already. A borrow
// can mark the byte above a real hit, so the result tells whether, not where.
constexpr std::uint64_t any_zero(std::uint64_t x) {
    return (x - kOnes) & ~x & kHighs;
}
// The same with 0x20: 0x1f wraps to 0xff and is marked, while 0x20 becomes 0 and is not.
constexpr std::uint64_t any_control(std::uint64_t x) {
    return (x - 0x20 * kOnes) & ~x & kHighs;
}

}  // namespace

bool plain_json_text_by_words(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        // Copied because `p` may have any alignment.
        std::memcpy(&x, p, sizeof x);
        // The exclusive or turns each byte equal to the quote or backslash into zero, which
        // any_zero then finds.
        std::uint64_t unplain = (x & kHighs) | any_control(x) | any_zero(x ^ ('"' * kOnes)) |
                                any_zero(x ^ ('\\' * kOnes));
        if (unplain != 0) return false;
    }
    for (; p < end; ++p) {
        if (!plain_byte(*p)) return false;
    }
    return true;
}

#if defined(__SSE2__)
bool plain_json_text(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Compared as signed bytes, those of 0x80 and more are below 0x20 too.
        __m128i unplain =
            _mm_or_si128(_mm_cmplt_epi8(x, space),
                         _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
        if (_mm_movemask_epi8(unplain) != 0) return false;
    }
    // At most 15 bytes are left here.
    return plain_json_text_by_words({p, static_cast<std::size_t>(end - p)});
}
#else
bool plain_json_text(std::string_view text) {
    return plain_json_text_by_words(text);
}
#endif

}  // namespace ddspulse::inspect
