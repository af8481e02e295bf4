// RFC 4180 records read from a stream in chunks, so that memory stays bounded whatever
// the length of the file.
#pragma once

#include <deque>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

class csv_reader {
public:
    static constexpr std::size_t max_record = 64U << 20U;

    explicit csv_reader(std::istream& in, std::size_t chunk = 1U << 20U);

    // The next record's text, quotes and all, without its line terminator; valid until the
    // next call. False at the end of the input.
    bool next(std::string_view& record);

    // The record ended inside a quoted field (at the end of the input).
    [[nodiscard]] bool unterminated() const { return unterminated_; }
    // The record holds a quote somewhere, so that splitting it must mind quoting.
    [[nodiscard]] bool has_quotes() const { return has_quotes_; }
    // The record exceeded max_record; the read stopped.
    [[nodiscard]] bool too_long() const { return too_long_; }
    // Whether the first record ended in CR LF.
    [[nodiscard]] bool crlf() const { return crlf_; }
    [[nodiscard]] std::size_t bytes_read() const { return consumed_; }

private:
    bool fill();

    std::istream& in_;
    std::size_t chunk_;
    std::string buf_;
    std::size_t pos_ = 0;
    std::size_t consumed_ = 0;
    bool eof_ = false;
    bool first_ = true;
    bool unterminated_ = false;
    bool has_quotes_ = false;
    bool too_long_ = false;
    bool crlf_ = false;
};

// Splits one record into its fields; quoted fields are unquoted, their "" read as ".
// The views point into the record or into `unescaped`, which the call clears.
void split_fields(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                  std::deque<std::string>& unescaped);

// The same for a record known to hold no quote.
void split_plain_fields(std::string_view record, char delimiter,
                        std::vector<std::string_view>& fields);

// Counts a character outside quotes, for telling the delimiter from the header.
std::size_t count_unquoted(std::string_view record, char ch);

// Appends a field, quoted when it holds the delimiter, a quote or a line break.
void append_field(std::string& out, std::string_view field, char delimiter);

} // namespace kestrel::cli
