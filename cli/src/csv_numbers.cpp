#include "csv_numbers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrel::cli {
namespace {

__extension__ using u128 = unsigned __int128;

constexpr std::array<u128, 22> powers_of_ten = [] {
    std::array<u128, 22> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) {
        p[i] = p[i - 1] * 10;
    }
    return p;
}();

// A decimal: digits times ten to the exponent.
struct decimal {
    std::uint64_t digits;
    int exponent;
};

// The shortest decimal inside the interval of reals that round to `v` (v > 0), the closest
// to v among those, ties to an even last digit: what std::to_chars writes, found with exact
// integer arithmetic. Only for 2^-17 <= v < 2^53, where the interval scaled by the least
// power of ten that makes it an integer wide fits in 128 bits (every batch figure but the
// tiniest ratios); false elsewhere.
bool shortest(double v, decimal& out) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const auto biased = static_cast<int>((bits >> 52U) & 0x7FFU);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52U) - 1);
    const int q = 1075 - biased; // v = m / 2^q
    if (biased == 0 || q < 1 || q > 69) {
        return false;
    }
    const std::uint64_t m = fraction | (std::uint64_t{1} << 52U);
    // The least p with 10^p >= 2^q, so that the scaled interval is at least 1 wide:
    // 1233 / 4096 is log10(2) from below, close enough for q <= 69.
    int p = (q * 1233) >> 12U;
    if (powers_of_ten[static_cast<std::size_t>(p)] < (u128{1} << static_cast<unsigned>(q))) {
        ++p;
    }
    const u128 scale = powers_of_ten[static_cast<std::size_t>(p)];
    // In quarters of a unit in the last place: the bound below is closer at a power of two.
    const auto s = static_cast<unsigned>(q + 2);
    const u128 mask = (u128{1} << s) - 1;
    const bool closer_below = fraction == 0 && biased > 1;
    const u128 v4 = u128{4 * m} * scale;
    const u128 low4 = u128{4 * m - (closer_below ? 1 : 2)} * scale;
    const u128 high4 = u128{4 * m + 2} * scale;
    // Round-to-even reading: the bounds themselves read back as v when m is even.
    const bool inclusive = m % 2 == 0;
    std::uint64_t low = static_cast<std::uint64_t>(low4 >> s);
    if ((low4 & mask) != 0 || !inclusive) {
        ++low;
    }
    std::uint64_t high = static_cast<std::uint64_t>(high4 >> s);
    if ((high4 & mask) == 0 && !inclusive) {
        --high;
    }
    if (low > high) {
        return false;
    }
    // The most trailing zeros a number inside can have: the bounds divided by ten (up and
    // down) while a whole number remains between them. By the constant ten, as a division by
    // a power read from a table costs tens of cycles.
    unsigned j = 0;
    std::uint64_t lo = low;
    std::uint64_t hi = high;
    while (j < 19) {
        const std::uint64_t lo10 = lo / 10 + (lo % 10 != 0 ? 1 : 0);
        const std::uint64_t hi10 = hi / 10;
        if (lo10 > hi10) {
            break;
        }
        lo = lo10;
        hi = hi10;
        ++j;
    }
    const std::uint64_t whole = static_cast<std::uint64_t>(v4 >> s);
    const u128 rest = v4 & mask; // below the integer, over 2^s
    std::uint64_t k = whole;
    if (j == 0) { // no digit to spare: v rounded to an integer
        const u128 half = u128{1} << (s - 1);
        k += (rest > half || (rest == half && k % 2 == 1)) ? 1 : 0;
    } else {
        for (unsigned i = 0; i < j; ++i) {
            k /= 10;
        }
        const auto unit = static_cast<std::uint64_t>(powers_of_ten[j]);
        const std::uint64_t below = whole - k * unit;
        const std::uint64_t half = unit / 2;
        const bool up = below > half || (below == half && rest != 0);
        const bool tie = below == half && rest == 0;
        k += (up || (tie && k % 2 == 1)) ? 1 : 0;
    }
    k = std::clamp(k, lo, hi);
    int exponent = static_cast<int>(j) - p;
    while (k % 10 == 0) {
        k /= 10;
        ++exponent;
    }
    out = {k, exponent};
    return true;
}

// Two digits of n < 100 at `at`.
void put_two(char* at, std::uint32_t n) {
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    std::memcpy(at, pairs + 2 * n, 2);
}

// Eight digits of n < 10^8 at `at`, leading zeros and all: in 32 bits, which is cheaper
// than dividing the whole number by 100 at a time.
void put_eight(char* at, std::uint32_t n) {
    const std::uint32_t high = n / 10000;
    const std::uint32_t low = n % 10000;
    put_two(at, high / 100);
    put_two(at + 2, high % 100);
    put_two(at + 4, low / 100);
    put_two(at + 6, low % 100);
}

// The decimal as %f or %e would write it, whichever is shorter, %f when they are equal.
void append_decimal(std::string& out, const decimal& d, bool negative, char decimal_mark) {
    // At most 20 digits, written whole from the right into the first 24 bytes; the leading
    // zeros are then skipped. The digits and the text are copied in fixed blocks of 24 bytes
    // (the padding takes the overrun), which the compiler makes a few moves, not calls.
    constexpr std::size_t block = 24;
    char buffer[2 * block];
    constexpr std::uint64_t e8 = 100000000;
    const std::uint64_t top = d.digits / e8;
    put_eight(buffer + 16, static_cast<std::uint32_t>(d.digits % e8));
    put_eight(buffer + 8, static_cast<std::uint32_t>(top % e8));
    const auto first = static_cast<std::uint32_t>(top / e8); // below 10^4
    put_two(buffer + 4, first / 100);
    put_two(buffer + 6, first % 100);
    std::memset(buffer + block, '0', block);
    // How many digits: from the bit length, then one comparison (1233 / 4096 below log10 2).
    const auto bits = static_cast<unsigned>(64 - __builtin_clzll(d.digits | 1U));
    const unsigned guess = (bits * 1233U) >> 12U;
    const int n = static_cast<int>(guess) + (d.digits >= powers_of_ten[guess] ? 1 : 0);
    const char* const digits_end = buffer + block;
    const char* const digits = digits_end - n;
    const int e = d.exponent;
    const int x = e + n - 1; // the exponent of %e
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (x >= 100 || x <= -100 ? 3 : 2);
    const int fixed = e >= 0 ? n + e : (-e < n ? n + 1 : 2 - e);
    char text[4 * block];
    char* t = text;
    *t = '-';
    t += negative ? 1 : 0;
    if (fixed <= scientific) { // then the zeros to add are fewer than 8
        if (e >= 0) {
            std::memcpy(t, digits, block); // the digits, then the zeros after them
            t += n + e;
        } else if (-e < n) {
            std::memcpy(t, digits, block);
            t += n + e;
            *t++ = decimal_mark;
            std::memcpy(t, digits_end + e, block);
            t += -e;
        } else {
            std::memcpy(t, "0.00000000", 10);
            t[1] = decimal_mark;
            t += 2 - e - n;
            std::memcpy(t, digits, block);
            t += n;
        }
    } else {
        *t++ = digits[0];
        if (n > 1) {
            *t++ = decimal_mark;
            std::memcpy(t, digits + 1, block);
            t += n - 1;
        }
        *t++ = 'e';
        *t++ = x < 0 ? '-' : '+';
        const int magnitude = x < 0 ? -x : x;
        if (magnitude < 10) {
            *t++ = '0';
        }
        t = std::to_chars(t, text + sizeof text, magnitude).ptr;
    }
    out.append(text, static_cast<std::size_t>(t - text));
}

} // namespace

void append_number(std::string& out, double value, char decimal_mark) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
    } else if (decimal d{}; shortest(std::fabs(value), d)) {
        append_decimal(out, d, std::signbit(value), decimal_mark);
    } else {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        const std::size_t start = out.size();
        out.append(buf, res.ptr);
        if (decimal_mark != '.') {
            if (const std::size_t point = out.find('.', start); point != std::string::npos) {
                out[point] = decimal_mark;
            }
        }
    }
}

} // namespace kestrel::cli
