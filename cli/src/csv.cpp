#include "csv.hpp"

#include <cstring>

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
    std::size_t i = 0;
    const std::size_t n = record.size();
    for (;;) {
        if (i < n && record[i] == '"') {
            // Quoted: up to the closing quote, "" standing for one quote.
            std::size_t j = i + 1;
            std::string* text = nullptr;
            std::size_t run = j;
            for (;;) {
                const std::size_t q = record.find('"', j);
                if (q == std::string_view::npos) { // unterminated: take the rest
                    j = n;
                    break;
                }
                if (q + 1 < n && record[q + 1] == '"') {
                    if (text == nullptr) {
                        text = &unescaped.emplace_back();
                    }
                    text->append(record.substr(run, q + 1 - run));
                    j = q + 2;
                    run = j;
                    continue;
                }
                j = q;
                break;
            }
            if (text == nullptr) {
                fields.push_back(record.substr(i + 1, j - (i + 1)));
            } else {
                text->append(record.substr(run, j - run));
                fields.emplace_back(*text);
            }
            // Skip the closing quote and anything up to the delimiter.
            i = record.find(delimiter, j);
        } else {
            const std::size_t d = record.find(delimiter, i);
            fields.push_back(record.substr(i, (d == std::string_view::npos ? n : d) - i));
            i = d;
        }
        if (i == std::string_view::npos) {
            return;
        }
        ++i;
    }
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
