// CSV records read from a stream in chunks, so that memory stays bounded whatever the
// length of the file. The dialect is the one spreadsheets and Python's csv module share:
// a record ends at LF, CR LF or a lone CR; a quote opens a quoted field only at the start
// of a field, elsewhere it is a plain character; in a quoted field "" stands for one quote,
// and text after the closing quote belongs to the same field.
#pragma once

#include <deque>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kestrel::cli {

class csv_reader {
public:
    static constexpr std::size_t max_record = 64U << 20U;

    explicit csv_reader(std::streambuf& in, std::size_t chunk = 1U << 20U);
    explicit csv_reader(std::istream& in, std::size_t chunk = 1U << 20U)
        : csv_reader(*in.rdbuf(), chunk) {}

    // Quotes open a field only after the delimiter. Until one is set, any of , ; tab | counts,
    // which is how a header is read before its delimiter is known.
    void set_delimiter(char delimiter) { delimiter_ = delimiter; }

    // The first bytes of the input (up to a chunk), before any record is taken: enough to
    // tell an encoding from its byte-order mark or its NUL bytes.
    std::string_view peek();

    // The next record's text, quotes and all, without its line terminator; valid until the
    // next call. False at the end of the input, after a read error or an over-long record.
    bool next(std::string_view& record);

    // The record just given comes again from the next call, read anew (after a new delimiter).
    void unread();

    // The record ended inside a quoted field (at the end of the input).
    [[nodiscard]] bool unterminated() const { return unterminated_; }
    // The record holds a quote somewhere, so that splitting it must mind quoting.
    [[nodiscard]] bool has_quotes() const { return has_quotes_; }
    // A record exceeded max_record; the read stopped at it.
    [[nodiscard]] bool too_long() const { return too_long_; }
    // The system's reason when a read failed; the records before it stand.
    [[nodiscard]] std::error_code error() const { return error_; }
    // The line (from 1) on which the record just given starts; after too_long(), the line
    // of the record that was too long.
    [[nodiscard]] std::size_t line() const { return line_; }
    // For an unterminated() record: the line on which its open quote is.
    [[nodiscard]] std::size_t quote_line() const { return quote_line_; }
    // The line terminator of the first record: "\n", "\r\n" or "\r" ("\n" when it had none).
    [[nodiscard]] std::string_view terminator() const { return terminator_; }
    // Bytes taken from the stream so far.
    [[nodiscard]] std::size_t bytes_read() const { return bytes_read_; }
    // Bytes of the records given so far, terminators included.
    [[nodiscard]] std::size_t bytes_consumed() const { return consumed_; }

private:
    bool fill();
    bool opens_field(std::size_t quote) const;
    bool finish(std::size_t end, std::size_t next, std::string_view& record);
    // The record next() could not take at once, from `scan` on, before which it is plain
    // text. Apart, so that next() saves no registers for it.
    [[gnu::noinline]] bool read_record(std::size_t scan, std::string_view& record);

    std::streambuf& in_;
    std::size_t chunk_;
    std::size_t read_size_;
    std::string buf_; // its first end_ bytes are read; the rest waits for the next read
    std::size_t end_ = 0;
    std::size_t pos_ = 0;
    std::size_t consumed_ = 0;
    std::size_t bytes_read_ = 0;
    char delimiter_ = 0;
    bool eof_ = false;
    bool first_ = true;
    bool unterminated_ = false;
    bool has_quotes_ = false;
    bool too_long_ = false;
    std::error_code error_;
    std::size_t line_ = 1;
    std::size_t next_line_ = 1;
    std::size_t quote_line_ = 0;
    std::size_t quote_at_ = 0; // where the last opening quote of the record is
    std::string_view terminator_ = "\n";
    // What unread() restores.
    std::size_t last_start_ = 0;
    std::size_t last_consumed_ = 0;
    bool last_first_ = true;
};

// Splits one record into its fields; quoted fields are unquoted, their "" read as ".
// The views point into the record or into `unescaped`, which the call clears.
void split_fields(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                  std::deque<std::string>& unescaped);

// The same for a record known to hold no quote.
void split_plain_fields(std::string_view record, char delimiter,
                        std::vector<std::string_view>& fields);

// Appends a field, quoted when it holds the delimiter, a quote or a line break.
void append_field(std::string& out, std::string_view field, char delimiter);

} // namespace kestrel::cli
