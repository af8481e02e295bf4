#include "text_encoding.hpp"

#include "header_names.hpp"
#include "kestrel/utf8.hpp"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestrel::cli {
namespace {

// 0x80 - 0x9F of Windows-1252; the five bytes it leaves undefined keep their C1 code points.
constexpr std::array<char16_t, 32> high_controls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void append_code_point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6U));
        out += static_cast<char>(0x80 | (cp & 0x3FU));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12U));
        out += static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (cp & 0x3FU));
    }
}

// The rest of first_invalid_utf8 from byte i on, apart: an ASCII record then returns
// without saving the registers this part needs.
[[gnu::noinline]] std::optional<std::size_t> first_invalid_utf8_from(std::string_view text,
                                                                     std::size_t i, bool whole) {
    while (i < text.size()) {
        // Eight bytes at a time while they are ASCII.
        constexpr std::uint64_t high_bits = 0x8080808080808080U;
        if (std::uint64_t eight = 0; i + sizeof eight <= text.size()) {
            std::memcpy(&eight, text.data() + i, sizeof eight);
            if ((eight & high_bits) == 0) {
                i += sizeof eight;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const utf8_scan seq = scan_utf8(text.substr(i));
        if (!seq.complete) {
            if (!whole && i + seq.length == text.size()) {
                return std::nullopt; // the rest may come with the next chunk
            }
            return i;
        }
        i += seq.length;
    }
    return std::nullopt;
}

} // namespace

std::optional<text_encoding> encoding_named(std::string_view name) {
    for (const std::string_view utf8 : {"utf-8", "utf8"}) {
        if (same_letters(name, utf8)) {
            return text_encoding::utf8;
        }
    }
    for (const std::string_view ansi :
         {"windows-1252", "cp1252", "latin-1", "latin1", "iso-8859-1", "iso8859-1", "ansi"}) {
        if (same_letters(name, ansi)) {
            return text_encoding::windows_1252;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text, bool whole) {
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time while they are all ASCII: the reading thread checks every
    // row, and at many jobs it is the one the workers wait for.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        if (_mm_movemask_epi8(sixteen) != 0) {
            break;
        }
    }
    // The rest of an ASCII record in sixteen bytes that end with it, rather than byte by byte.
    if (i + 16 > text.size() && text.size() >= 16) {
        const __m128i last =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16));
        if (_mm_movemask_epi8(last) == 0) {
            return std::nullopt;
        }
    }
#endif
    return first_invalid_utf8_from(text, i, whole);
}

void append_windows_1252(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            append_code_point(out, b < 0xA0 ? high_controls[b - 0x80] : char32_t{b});
        }
    }
}

windows_1252_inbuf::int_type windows_1252_inbuf::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const std::streamsize n = source_.sgetn(raw_.data(), static_cast<std::streamsize>(raw_.size()));
    if (n <= 0) {
        return traits_type::eof();
    }
    decoded_.clear();
    append_windows_1252(decoded_, std::string_view(raw_.data(), static_cast<std::size_t>(n)));
    setg(decoded_.data(), decoded_.data(), decoded_.data() + decoded_.size());
    return traits_type::to_int_type(*gptr());
}

} // namespace kestrel::cli
