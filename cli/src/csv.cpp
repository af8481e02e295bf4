#include "csv.hpp"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestrel::cli {

csv_reader::csv_reader(std::istream& in, std::size_t chunk) : in_(in), chunk_(chunk) {}

bool csv_reader::fill() {
    if (eof_) {
        return false;
    }
    // Keep the unfinished record, drop what was consumed.
    buf_.erase(0, pos_);
    pos_ = 0;
    const std::size_t old = buf_.size();
    buf_.resize(old + chunk_);
    in_.read(buf_.data() + old, static_cast<std::streamsize>(chunk_));
    const auto got = static_cast<std::size_t>(in_.gcount());
    buf_.resize(old + got);
    if (got == 0) {
        eof_ = true;
    }
    return got > 0;
}

bool csv_reader::next(std::string_view& record) {
    unterminated_ = false;
    has_quotes_ = false;
    if (too_long_) {
        return false;
    }
    std::size_t scan = pos_;
    bool quoted = false;
    for (;;) {
        const char* data = buf_.data();
        const std::size_t size = buf_.size();
        while (scan < size) {
            if (!quoted) {
                // Fast path: jump to the next quote or line feed.
                const char* p = data + scan;
                const char* lf = static_cast<const char*>(std::memchr(p, '\n', size - scan));
                const char* q = static_cast<const char*>(
                    std::memchr(p, '"', (lf != nullptr ? lf : data + size) - p));
                if (q != nullptr) {
                    quoted = true;
                    has_quotes_ = true;
                    scan = static_cast<std::size_t>(q - data) + 1;
                    continue;
                }
                if (lf == nullptr) {
                    scan = size;
                    break;
                }
                std::size_t end = static_cast<std::size_t>(lf - data);
                const std::size_t next = end + 1;
                if (end > pos_ && data[end - 1] == '\r') {
                    --end;
                    if (first_) {
                        crlf_ = true;
                    }
                }
                first_ = false;
                record = std::string_view(data + pos_, end - pos_);
                consumed_ += next - pos_;
                pos_ = next;
                return true;
            }
            const char* q = static_cast<const char*>(std::memchr(data + scan, '"', size - scan));
            if (q == nullptr) {
                scan = size;
                break;
            }
            quoted = false; // a "" inside quotes closes and reopens at once
            scan = static_cast<std::size_t>(q - data) + 1;
        }
        if (size - pos_ > max_record) {
            too_long_ = true;
            return false;
        }
        const std::size_t offset = scan - pos_;
        if (!fill()) {
            break;
        }
        scan = pos_ + offset;
    }
    // End of input: the last record, if it has anything.
    if (pos_ >= buf_.size()) {
        return false;
    }
    unterminated_ = quoted;
    std::size_t end = buf_.size();
    if (end > pos_ && buf_[end - 1] == '\r') {
        --end;
    }
    record = std::string_view(buf_.data() + pos_, end - pos_);
    consumed_ += buf_.size() - pos_;
    pos_ = buf_.size();
    first_ = false;
    return true;
}

void split_fields(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                  std::deque<std::string>& unescaped) {
    fields.clear();
    unescaped.clear();
    const char* p = record.data();
    const char* const end = p + record.size();
    for (;;) {
        if (p < end && *p == '"') {
            // Quoted: up to the closing quote, "" standing for one quote.
            const char* start = ++p;
            std::string* text = nullptr;
            for (;;) {
                const auto* q = static_cast<const char*>(std::memchr(p, '"', end - p));
                if (q == nullptr) { // unterminated: take the rest
                    p = end;
                    break;
                }
                if (q + 1 < end && q[1] == '"') {
                    if (text == nullptr) {
                        text = &unescaped.emplace_back();
                    }
                    text->append(start, q + 1);
                    start = p = q + 2;
                    continue;
                }
                p = q;
                break;
            }
            if (text == nullptr) {
                fields.emplace_back(start, static_cast<std::size_t>(p - start));
            } else {
                text->append(start, p);
                fields.emplace_back(*text);
            }
            // Past the closing quote, up to the delimiter.
            while (p < end && *p != delimiter) {
                ++p;
            }
        } else {
            const char* start = p;
            while (p < end && *p != delimiter) {
                ++p;
            }
            fields.emplace_back(start, static_cast<std::size_t>(p - start));
        }
        if (p >= end) {
            return;
        }
        ++p;
    }
}

void split_plain_fields(std::string_view record, char delimiter,
                        std::vector<std::string_view>& fields) {
    fields.clear();
    const char* const begin = record.data();
    const std::size_t n = record.size();
    std::size_t start = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Fields are short: finding every delimiter of 16 bytes at once beats a call per field.
    const __m128i wanted = _mm_set1_epi8(delimiter);
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            fields.emplace_back(begin + start, at - start);
            start = at + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (begin[i] == delimiter) {
            fields.emplace_back(begin + start, i - start);
            start = i + 1;
        }
    }
    fields.emplace_back(begin + start, n - start);
}

std::size_t count_unquoted(std::string_view record, char ch) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char c : record) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ch && !quoted) {
            ++count;
        }
    }
    return count;
}

void append_field(std::string& out, std::string_view field, char delimiter) {
    if (field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string_view::npos) {
        out.append(field);
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

} // namespace kestrel::cli
