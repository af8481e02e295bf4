#include "csv_numbers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::cli {
namespace {

__extension__ using u128 = unsigned __int128;

// The fast path covers v = c * 2^e2 with c a full 53-bit significand and e2 in this range:
// about 1.9e-9 <= |v| < 2^53. Above, std::to_chars writes a whole number that %f shows in
// full with its exact digits, not the shortest ones padded with zeros, as they are as long
// and closer.
constexpr int min_e2 = -81;
constexpr int max_e2 = 0;

// floor(e2 * log10 2); checked over the range below.
constexpr int floor_log10_pow2(int e2) {
    return (e2 * 78913) >> 18;
}

// Scaled by 10^-k, k = floor(e2 * log10 2), v is c * 5^-k * 2^(e2 - k): c times the factor
// below over 2^57, exactly, in one 64 x 64-bit product. The factor, 5^-k * 2^(57 + e2 - k),
// is a whole even number below 2^64 over the range (checked below), and its half is the
// interval's half width, half a unit of c, on the same scale.
struct scaling {
    std::uint64_t factor;
    int k;
};

constexpr unsigned point = 57;

constexpr std::size_t scaling_count = max_e2 - min_e2 + 1;

constexpr std::array<scaling, scaling_count> scalings = [] {
    std::array<scaling, scaling_count> table{};
    for (int e2 = min_e2; e2 <= max_e2; ++e2) {
        const int k = floor_log10_pow2(e2);
        u128 factor = 1;
        for (int i = 0; i < -k; ++i) {
            factor *= 5;
        }
        factor <<= static_cast<unsigned>(static_cast<int>(point) + e2 - k);
        table[static_cast<std::size_t>(e2 - min_e2)] = {static_cast<std::uint64_t>(factor), k};
    }
    return table;
}();

// For every exponent of the range: 10^k <= 2^e2 < 10^(k+1), so that the scaled interval is
// at least 1 and less than 10 wide; the factor is even and below 2^64.
constexpr bool range_holds() {
    for (int e2 = min_e2; e2 <= max_e2; ++e2) {
        const int k = floor_log10_pow2(e2);
        u128 ten = 1; // 10^-k
        u128 five = 1;
        for (int i = 0; i < -k; ++i) {
            ten *= 10;
            five *= 5;
        }
        const u128 two = u128{1} << static_cast<unsigned>(-e2); // 2^-e2
        if (k > 0 || ten < two || ten >= two * 10) {
            return false;
        }
        const int shift = static_cast<int>(point) + e2 - k;
        if (shift < 1 || (five << static_cast<unsigned>(shift)) >> 64U != 0) {
            return false;
        }
    }
    return true;
}
static_assert(range_holds());

// Writes the 16 digits of high * 10^8 + low (each below 10^8) as text at `at`, leading zeros
// and all, and returns how many zero digits end them. Each quotient by 10^4, 100 and 10 is a
// product with a reciprocal that is exact over its operand's range.
#if defined(__SSE2__)
// The 16 digits as characters, in a register, and how many zero digits end them.
__m128i sixteen_digits(std::uint32_t high, std::uint32_t low, int& trailing_zeros) {
    // Lanes of 64 bits, high first; then its halves and low's in lanes of 32 bits, and so on
    // down to bytes, each step splitting every lane in two in place.
    const __m128i n = _mm_set_epi64x(low, high);
    const __m128i q4 = _mm_srli_epi64(_mm_mul_epu32(n, _mm_set1_epi64x(3518437209)), 45);
    const __m128i r4 = _mm_sub_epi64(n, _mm_mul_epu32(q4, _mm_set1_epi64x(10000)));
    const __m128i fours = _mm_or_si128(q4, _mm_slli_epi64(r4, 32));
    const __m128i q2 = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
    // 100 * q by a multiply-add of the lane's halves (the upper one 0), one instruction
    const __m128i r2 = _mm_sub_epi32(fours, _mm_madd_epi16(q2, _mm_set1_epi32(100)));
    const __m128i twos = _mm_or_si128(q2, _mm_slli_epi32(r2, 16));
    const __m128i q1 = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
    const __m128i r1 = _mm_sub_epi16(twos, _mm_mullo_epi16(q1, _mm_set1_epi16(10)));
    const __m128i digits = _mm_or_si128(q1, _mm_slli_epi16(r1, 8));
    const auto zero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
    // The zeros at the end are the ones from bit 15 down; bit 15 of the complement bounds it.
    trailing_zeros = __builtin_clz((~zero << 16U) | 0x8000U);
    return _mm_or_si128(digits, _mm_set1_epi8('0'));
}

int put_sixteen(char* at, std::uint32_t high, std::uint32_t low) {
    int trailing_zeros = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), sixteen_digits(high, low, trailing_zeros));
    return trailing_zeros;
}
#else
// The eight digits of n < 10^8 as the bytes of a word, 0 to 9 each, the first in the lowest
// byte: split in halves, quarters and digits, all lanes at once.
std::uint64_t eight_digits(std::uint32_t n) {
    // q | (x - q * d) << b, for x at bit 0 of a lane, is x << b - q * (d << b - 1).
    const std::uint64_t top = n / 10000;
    const std::uint64_t halves = (std::uint64_t{n} << 32U) - top * ((10000ULL << 32U) - 1);
    const std::uint64_t hundreds = ((halves * 10486) >> 20U) & 0x0000007F0000007FU;
    const std::uint64_t pairs = (halves << 16U) - hundreds * ((100ULL << 16U) - 1);
    const std::uint64_t tens = ((pairs * 103) >> 10U) & 0x000F000F000F000FU;
    return (pairs << 8U) - tens * ((10ULL << 8U) - 1);
}

// How many zero digits end a word of eight_digits.
int trailing_zero_digits(std::uint64_t word) {
    return word == 0 ? 8 : __builtin_clzll(word) / 8;
}

int put_sixteen(char* at, std::uint32_t high, std::uint32_t low) {
    constexpr std::uint64_t zeros = 0x3030303030303030U;
    const std::uint64_t first = eight_digits(high);
    const std::uint64_t last = eight_digits(low);
    const std::uint64_t first_text = first | zeros;
    const std::uint64_t last_text = last | zeros;
    std::memcpy(at, &first_text, 8);
    std::memcpy(at + 8, &last_text, 8);
    return last != 0 ? trailing_zero_digits(last) : 8 + trailing_zero_digits(first);
}
#endif

// The shortest decimal inside the interval of reals that round to v = c * 2^e2, the closest
// to v among those, ties to an even last digit: d * 10^k, d of 17 places (the first maybe 0).
// Only for c >= 2^52 (not a power of two, whose interval is narrower below) and e2 in the
// fast path's range.
struct decimal {
    std::uint64_t d;
    int k;
};
[[gnu::always_inline]] inline decimal shortest(std::uint64_t c, int e2) {
    // Scaled by 10^-k the interval is 1 to 10 wide: it holds an integer, and at most one
    // multiple of ten, which is then the shortest; else the integer closest to v is. Its
    // bounds are in when c is even, as reading rounds a tie to the even significand. All in
    // units of 2^-57, where every distance below is a whole number under 2^64.
    const scaling& f = scalings[static_cast<std::size_t>(e2 - min_e2)];
    const u128 scaled = u128{c} * f.factor;
    const auto s = static_cast<std::uint64_t>(scaled >> point);
    const std::uint64_t one = std::uint64_t{1} << point;
    const std::uint64_t above = static_cast<std::uint64_t>(scaled) & (one - 1); // v - s
    const std::uint64_t reach = (f.factor >> 1U) - (c & 1U); // how far a bound inside may be
    const std::uint64_t s10 = s / 10 * 10;
    const std::uint64_t below10 = ((s - s10) << point) + above; // v - s10
    // Each candidate worked out and the first that applies taken, without a branch: which
    // one it is changes from number to number.
    const bool s10_in = below10 <= reach;
    const bool s10_up_in = 10 * one - below10 <= reach;
    const bool s_in = above <= reach;
    const bool s_up_in = one - above <= reach;
    const std::uint64_t middle = one >> 1U;
    const bool round_up = above > middle || (above == middle && (s & 1U) != 0);
    const auto pick = [](bool which, std::uint64_t a, std::uint64_t b) {
        const std::uint64_t mask = 0 - static_cast<std::uint64_t>(which);
        return (a & mask) | (b & ~mask);
    };
    std::uint64_t d = s + static_cast<std::uint64_t>(round_up);
    d = pick(s_in != s_up_in, s + static_cast<std::uint64_t>(!s_in), d);
    d = pick(s10_in != s10_up_in, s10 + (s10_in ? 0 : 10), d);
    // d is 10^15 to 10^17 (v / 10^k is 2^52 to 10 * 2^53).
    return {d, f.k};
}

// d's 17 places split for writing: the first, then two runs of eight.
struct digit_runs {
    std::uint32_t first;
    std::uint32_t high;
    std::uint32_t low;
};
digit_runs places_of(std::uint64_t d) {
    constexpr std::uint32_t e8 = 100000000;
    const auto upper = static_cast<std::uint32_t>(d / e8); // below 10^9
    const std::uint32_t first = upper / e8;
    return {first, upper - first * e8, static_cast<std::uint32_t>(d - std::uint64_t{upper} * e8)};
}

// The text of d * 10^k as std::to_chars writes it, %f or %e, whichever is shorter, %f when
// they are equal, at `to`, which has room for 32 characters; returns its end. Made in a
// buffer and copied: the path for every form on machines without SSE2, and for %e on all.
[[gnu::noinline]] char* put_in_buffer(char* to, decimal v, bool negative, char decimal_mark) {
    const digit_runs p = places_of(v.d);
    // The text is made in place around the digits, which start at buffer + 8: room before
    // them for a sign and "0.000", and a block's overrun after them.
    char buffer[64];
    char* const places = buffer + 8;
    places[0] = static_cast<char>('0' + p.first);
    const int tz = put_sixteen(places + 1, p.high, p.low);
    const int lead = p.first == 0 ? 1 : 0;
    char* const digits = places + lead;
    const int n = 17 - lead - tz;  // significant digits
    const int x = v.k + 16 - lead; // the exponent of %e, of two digits in this range
    // %f when it is no longer than %e: always with digits after the point and before it;
    // a whole number when its zeros cost no more than "e+XX" and a point; "0.000" at most.
    const int short_form = n > 1 ? 1 : 0;
    char* start = digits;
    char* end = digits + n;
    if (x >= 0 && n > x + 1) {
        // The fraction, at most 16 digits, one place on for the mark.
        char* const point = digits + x + 1;
        char fraction[16];
        std::memcpy(fraction, point, sizeof fraction);
        std::memcpy(point + 1, fraction, sizeof fraction);
        *point = decimal_mark;
        ++end;
    } else if (x >= 0 && x + 1 <= n + short_form + 4) {
        end = digits + x + 1; // the zeros it needs are digits already written
    } else if (x < 0 && x >= -3 - short_form) {
        start = digits + x - 1;
        std::memcpy(digits - 8, "00000000", 8);
        start[1] = decimal_mark;
    } else {
        if (n > 1) {
            // The digits come from a vector store, which the analyzer does not follow.
            start[-1] = start[0]; // NOLINT(clang-analyzer-core.uninitialized.Assign)
            start[0] = decimal_mark;
            --start;
        }
        const auto magnitude = static_cast<unsigned>(x < 0 ? -x : x);
        const char exponent[4] = {'e', x < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
                                  static_cast<char>('0' + magnitude % 10)};
        std::memcpy(end, exponent, sizeof exponent);
        end += sizeof exponent;
    }
    if (negative) {
        *--start = '-';
    }
    const auto size = static_cast<std::size_t>(end - start);
    std::memcpy(to, start, size);
    return to + size;
}

#if defined(__SSE2__)
// The same, the %f forms straight from registers into place. A text stored in pieces and
// loaded back at once waits for the pieces to reach the cache, which made this the row's
// slowest step.
[[gnu::always_inline]] inline char* put_text(char* to, decimal v, bool negative,
                                             char decimal_mark) {
    const digit_runs p = places_of(v.d);
    int tz = 0;
    const __m128i digits = sixteen_digits(p.high, p.low, tz);
    const int lead = p.first == 0 ? 1 : 0;
    const int n = 17 - lead - tz;  // significant digits
    const int x = v.k + 16 - lead; // the exponent of %e
    const int short_form = n > 1 ? 1 : 0;
    // The 17 places go at base: the first (when it is significant) at base[0], the other 16
    // from base[1]; the text starts at the first significant one.
    const auto put_places = [&](char* base, __m128i sixteen) {
        if (lead == 0) {
            base[0] = static_cast<char>('0' + p.first);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(base + 1), sixteen);
    };
    char* const text = to + (negative ? 1 : 0);
    if (negative) {
        to[0] = '-';
    }
    if (x >= 0 && n > x + 1) {
        // The mark after place lead + x: the places before it as they are, the ones after
        // it moved on by one, and the last of the 16 after them.
        const int at = lead + x; // among the 16
        const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i where = _mm_set1_epi8(static_cast<char>(at));
        const __m128i before = _mm_cmpgt_epi8(where, index);
        const __m128i here = _mm_cmpeq_epi8(where, index);
        const __m128i moved = _mm_slli_si128(digits, 1);
        const __m128i marked =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(before, digits),
                                      _mm_and_si128(here, _mm_set1_epi8(decimal_mark))),
                         _mm_andnot_si128(_mm_or_si128(before, here), moved));
        char* const base = text - lead;
        put_places(base, marked);
        base[17] = static_cast<char>(_mm_extract_epi16(digits, 7) >> 8);
        return text + n + 1;
    }
    if (x >= 0 && x + 1 <= n + short_form + 4) {
        put_places(text - lead, digits); // the zeros it needs are digits already written
        return text + x + 1;
    }
    if (x < 0 && x >= -3 - short_form) {
        // "0", the mark and the zeros before the digits, in one word, then the digits.
        std::uint64_t zeros = 0x3030303030303030U;
        zeros = (zeros & ~std::uint64_t{0xFF00}) |
                (std::uint64_t{static_cast<unsigned char>(decimal_mark)} << 8U);
        std::memcpy(text, &zeros, sizeof zeros);
        char* const first = text + 1 - x;
        put_places(first - lead, digits);
        return first + n;
    }
    return put_in_buffer(to, v, negative, decimal_mark);
}
#else
[[gnu::always_inline]] inline char* put_text(char* to, decimal v, bool negative,
                                             char decimal_mark) {
    return put_in_buffer(to, v, negative, decimal_mark);
}
#endif

// What the fast path leaves: nan, infinities, zeros, powers of two, the smallest and the
// largest magnitudes.
[[gnu::noinline, gnu::cold]] char* put_other(char* to, double value, char decimal_mark) {
    if (std::isnan(value)) {
        return std::copy_n("nan", 3, to);
    }
    if (std::isinf(value)) {
        return value > 0 ? std::copy_n("inf", 3, to) : std::copy_n("-inf", 4, to);
    }
    char* const end = std::to_chars(to, to + number_room, value).ptr;
    if (decimal_mark != '.') {
        std::replace(to, end, '.', decimal_mark);
    }
    return end;
}

} // namespace

namespace {

[[gnu::always_inline]] inline char* put_any(char* to, double value, char decimal_mark) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52U) - 1);
    const int e2 = static_cast<int>((bits >> 52U) & 0x7FFU) - 1075;
    if (fraction != 0 && e2 >= min_e2 && e2 <= max_e2) {
        return put_text(to, shortest(fraction | (std::uint64_t{1} << 52U), e2), (bits >> 63U) != 0,
                        decimal_mark);
    }
    return put_other(to, value, decimal_mark);
}

} // namespace

char* put_number(char* to, double value, char decimal_mark) {
    return put_any(to, value, decimal_mark);
}

namespace {

constexpr std::array<char, verdict_room> verdict_padded(verdict v) {
    std::array<char, verdict_room> block{};
    const std::string_view text = verdict_text(v);
    for (std::size_t i = 0; i < text.size(); ++i) {
        block.at(i) = text[i];
    }
    return block;
}
constexpr std::array<std::array<char, verdict_room>, 2> verdict_blocks{
    verdict_padded(verdict::compliant), verdict_padded(verdict::assess_further)};
static_assert(verdict_text(verdict::compliant).size() <= verdict_room &&
              verdict_text(verdict::assess_further).size() <= verdict_room);

} // namespace

char* put_verdict(char* to, verdict v) {
    std::memcpy(to, verdict_blocks[v == verdict::compliant ? 0 : 1].data(), verdict_room);
    return to + verdict_text(v).size();
}

void append_number(std::string& out, double value, char decimal_mark) {
    // Written in place in room made for the longest text, then cut back to it.
    const std::size_t size = out.size();
    out.resize(size + number_room);
    char* const to = out.data() + size;
    out.resize(size + static_cast<std::size_t>(put_any(to, value, decimal_mark) - to));
}

} // namespace kestrel::cli
