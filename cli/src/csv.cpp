#include "csv.hpp"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestrel::cli {
namespace {

bool is_candidate_delimiter(char c) {
    return c == ',' || c == ';' || c == '\t' || c == '|';
}

// The first LF, CR or quote in [p, end), or end: one pass instead of three memchr calls.
const char* find_special(const char* p, const char* const end) {
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i quote = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, cr)),
                                         _mm_cmpeq_epi8(c, quote));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) {
            return p + __builtin_ctz(mask);
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r' || *p == '"') {
            return p;
        }
    }
    return end;
}

// Line ends inside a record (only quoted fields hold them), counted as an editor counts
// lines: LF, CR LF and a lone CR each end one.
std::size_t line_ends(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++n;
        }
    }
    return n;
}

} // namespace

csv_reader::csv_reader(std::streambuf& in, std::size_t chunk)
    : in_(in), chunk_(chunk), read_size_(std::min<std::size_t>(chunk, 16U << 10U)) {}

bool csv_reader::fill() {
    if (eof_) {
        return false;
    }
    // Keep the unfinished record, drop what was consumed.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
    }
    last_start_ = last_start_ >= pos_ ? last_start_ - pos_ : 0;
    pos_ = 0;
    // Reads grow to the chunk size, so that a short input costs no large buffer. The
    // buffer only grows: zeroing it before every read cost as much as the read.
    const std::size_t want = read_size_;
    read_size_ = std::min(chunk_, read_size_ * 2);
    if (buf_.size() < end_ + want) {
        buf_.resize(end_ + want);
    }
    std::streamsize got = 0;
    try {
        got = in_.sgetn(buf_.data() + end_, static_cast<std::streamsize>(want));
    } catch (const std::system_error& e) {
        error_ = e.code();
    }
    const auto n = got > 0 ? static_cast<std::size_t>(got) : 0;
    end_ += n;
    bytes_read_ += n;
    if (n == 0) {
        eof_ = true;
    }
    return n > 0;
}

std::string_view csv_reader::peek() {
    while (end_ - pos_ < 4 && fill()) {
    }
    return {buf_.data() + pos_, end_ - pos_};
}

bool csv_reader::opens_field(std::size_t quote) const {
    // A byte-order mark before the first record is no text of its field.
    if (quote == pos_ ||
        (first_ && quote == pos_ + 3 && buf_.compare(pos_, 3, "\xEF\xBB\xBF") == 0)) {
        return true;
    }
    const char before = buf_[quote - 1];
    return delimiter_ != 0 ? before == delimiter_ : is_candidate_delimiter(before);
}

bool csv_reader::finish(std::size_t end, std::size_t next, std::string_view& record) {
    if (end - pos_ > max_record) {
        too_long_ = true;
        return false;
    }
    record = std::string_view(buf_.data() + pos_, end - pos_);
    if (first_) {
        terminator_ = next - end == 2 ? "\r\n" : next > end && buf_[end] == '\r' ? "\r" : "\n";
        first_ = false;
    }
    consumed_ += next - pos_;
    pos_ = next;
    next_line_ = line_ + 1 + (has_quotes_ ? line_ends(record) : 0);
    return true;
}

bool csv_reader::next(std::string_view& record) {
    unterminated_ = false;
    has_quotes_ = false;
    if (too_long_ || error_) {
        return false;
    }
    last_start_ = pos_;
    last_consumed_ = consumed_;
    last_first_ = first_;
    line_ = next_line_;
    std::size_t scan = pos_;
    if (!first_) {
        // Most records: no quote, and their line's end in the buffer already.
        const char* const data = buf_.data();
        const char* const p = find_special(data + pos_, data + end_);
        scan = static_cast<std::size_t>(p - data); // all before it is plain text
        if (scan < end_ && *p != '"' && scan - pos_ <= max_record &&
            (*p == '\n' || scan + 1 < end_)) {
            const std::size_t next = *p == '\r' && data[scan + 1] == '\n' ? scan + 2 : scan + 1;
            record = std::string_view(data + pos_, scan - pos_);
            consumed_ += next - pos_;
            pos_ = next;
            next_line_ = line_ + 1;
            return true;
        }
    }
    return read_record(scan, record);
}

bool csv_reader::read_record(std::size_t scan, std::string_view& record) {
    enum class state { plain, quoted, after_quote };
    state st = state::plain;
    for (;;) {
        const char* const data = buf_.data();
        const std::size_t size = end_;
        while (scan < size) {
            if (st == state::quoted) {
                const auto* q =
                    static_cast<const char*>(std::memchr(data + scan, '"', size - scan));
                if (q == nullptr) {
                    scan = size;
                    break;
                }
                scan = static_cast<std::size_t>(q - data) + 1;
                st = state::after_quote;
                continue;
            }
            if (st == state::after_quote) {
                if (data[scan] == '"') { // "" inside quotes
                    st = state::quoted;
                    ++scan;
                    continue;
                }
                st = state::plain; // what follows the closing quote is read plainly
            }
            const char* p = find_special(data + scan, data + size);
            if (p == data + size) {
                scan = size;
                break;
            }
            const auto at = static_cast<std::size_t>(p - data);
            if (*p == '"') {
                has_quotes_ = true;
                if (opens_field(at)) {
                    st = state::quoted;
                    quote_at_ = at - pos_;
                }
                scan = at + 1;
                continue;
            }
            if (*p == '\n') {
                return finish(at, at + 1, record);
            }
            // A CR: with an LF after it, one terminator; alone, another. The next byte may
            // not be read yet.
            if (at + 1 < size || eof_) {
                return finish(at, at + 1 < size && data[at + 1] == '\n' ? at + 2 : at + 1, record);
            }
            scan = at;
            break;
        }
        if (size - pos_ > max_record) {
            too_long_ = true;
            return false;
        }
        const std::size_t offset = scan - pos_;
        const bool more = fill();
        scan = pos_ + offset;
        if (!more && (scan >= end_ || error_)) {
            break;
        }
    }
    // End of the input: the last record, if it has anything. After a read error the
    // unfinished record is dropped rather than read short.
    if (error_ || pos_ >= end_) {
        return false;
    }
    unterminated_ = st == state::quoted;
    if (!finish(end_, end_, record)) {
        unterminated_ = false;
        return false;
    }
    if (unterminated_) {
        quote_line_ = line_ + line_ends(record.substr(0, quote_at_));
    }
    return true;
}

void csv_reader::unread() {
    pos_ = last_start_;
    consumed_ = last_consumed_;
    first_ = last_first_;
    next_line_ = line_;
    if (first_) {
        terminator_ = "\n";
    }
}

void split_fields(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                  std::deque<std::string>& unescaped) {
    fields.clear();
    unescaped.clear();
    const char* p = record.data();
    const char* const end = p + record.size();
    const auto to_delimiter = [&](const char* from) {
        const auto* d = static_cast<const char*>(std::memchr(from, delimiter, end - from));
        return d != nullptr ? d : end;
    };
    for (;;) {
        if (p < end && *p == '"') {
            // Quoted: up to the closing quote, "" standing for one quote; anything after the
            // closing quote, up to the delimiter, is part of the field too.
            const char* start = ++p;
            const char* stop = end; // of the field's text when it needs no copy
            std::string* text = nullptr;
            const auto own_text = [&]() -> std::string& {
                if (text == nullptr) {
                    text = &unescaped.emplace_back();
                }
                return *text;
            };
            for (;;) {
                const auto* q = static_cast<const char*>(std::memchr(p, '"', end - p));
                if (q == nullptr) { // unterminated: take the rest
                    p = end;
                    break;
                }
                if (q + 1 < end && q[1] == '"') {
                    own_text().append(start, q + 1);
                    start = p = q + 2;
                    continue;
                }
                stop = q;
                p = q + 1;
                if (p < end && *p != delimiter) {
                    const char* after = p;
                    p = to_delimiter(after);
                    own_text().append(start, stop);
                    text->append(after, p);
                    start = stop = p;
                }
                break;
            }
            if (text == nullptr) {
                fields.emplace_back(start, static_cast<std::size_t>(stop - start));
            } else {
                text->append(start, stop);
                fields.emplace_back(*text);
            }
        } else {
            const char* start = p;
            p = to_delimiter(p);
            fields.emplace_back(start, static_cast<std::size_t>(p - start));
        }
        if (p >= end) {
            return;
        }
        ++p;
    }
}

namespace {

// More slots for split_plain_fields, `used` of them filled, for a row wider than the one
// before it; where the next field goes.
[[gnu::noinline]] std::string_view* more_slots(std::vector<std::string_view>& fields,
                                               std::size_t used) {
    fields.resize(std::max<std::size_t>(2 * used, 16));
    return fields.data() + used;
}

} // namespace

void split_plain_fields(std::string_view record, char delimiter,
                        std::vector<std::string_view>& fields) {
    // The fields go into the slots the vector has, one test a field, and it is cut to them
    // at the end: a row as wide as the one before finds its slots ready, with nothing to
    // clear or to count first.
    const char* const begin = record.data();
    const char* const end = begin + record.size();
    std::string_view* slot = fields.data();
    std::string_view* slots_end = slot + fields.size();
    const auto put = [&](const char* from, const char* to) {
        if (slot == slots_end) {
            slot = more_slots(fields, static_cast<std::size_t>(slot - fields.data()));
            slots_end = fields.data() + fields.size();
        }
        *slot++ = std::string_view(from, static_cast<std::size_t>(to - from));
    };
    const char* field = begin;
    const char* p = begin;
#ifdef __SSE2__
    // Fields are short: finding every delimiter of 16 bytes at once beats a call per field.
    if (end - p >= 16) {
        const __m128i wanted = _mm_set1_epi8(delimiter);
        const auto take = [&](const char* chunk, unsigned mask) {
            while (mask != 0) {
                const char* const at = chunk + static_cast<unsigned>(__builtin_ctz(mask));
                put(field, at);
                field = at + 1;
                mask &= mask - 1;
            }
        };
        for (; end - p >= 16; p += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            take(p, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))));
        }
        if (p < end) {
            // The last sixteen bytes, those seen already masked off.
            const char* const last = end - 16;
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
            take(last, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))) &
                           (0xFFFFU << static_cast<unsigned>(p - last)));
            p = end;
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == delimiter) {
            put(field, p);
            field = p + 1;
        }
    }
    put(field, end);
    fields.resize(static_cast<std::size_t>(slot - fields.data()));
}

void append_field(std::string& out, std::string_view field, char delimiter) {
    // One pass over the field: find_first_of would search the four characters for each of
    // its bytes, which made quoting the costliest part of writing a row.
    if (std::none_of(field.begin(), field.end(), [delimiter](char c) {
            return c == delimiter || c == '"' || c == '\r' || c == '\n';
        })) {
        out.append(field);
        return;
    }
    // The runs between quotes whole, each quote doubled.
    out += '"';
    std::size_t start = 0;
    for (std::size_t q = field.find('"'); q != std::string_view::npos; q = field.find('"', start)) {
        out.append(field.substr(start, q + 1 - start));
        out += '"';
        start = q + 1;
    }
    out.append(field.substr(start));
    out += '"';
}

} // namespace kestrel::cli
