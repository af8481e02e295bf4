// The CSV reader and field splitter against a plain character-by-character reading of the
// same dialect: the same records, from the same bytes, with the same fields, whatever the
// chunk size.
#include "check.hpp"
#include "csv.hpp"

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kestrel::cli;

// Offsets are half-open and leave out the line ending; the first record's range includes a byte
// order mark if there is one.
struct record {
    std::size_t begin = 0; // of its text in the input
    std::size_t end = 0;
    std::vector<std::string> fields;
    bool unterminated = false;
};

// A record ends at LF, CR LF or a lone CR outside quotes; a quote opens only at the start of
// a field; "" in quotes is one quote; text after a closing quote stays in the field.
std::vector<record> reference(const std::string& text, char delimiter) {
    enum { start_field, in_field, in_quoted, after_quote } state = start_field;
    std::vector<record> records;
    record current;
    std::string field;
    // The mark is skipped for the fields, yet begin stays 0, since the reader's first record is
    // expected to carry it in its text.
    std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    current.begin = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const bool line_end = c == '\n' || c == '\r';
        // Inside quotes delimiters and line breaks are plain data; only a quote changes the state.
        if (state == in_quoted) {
            if (c == '"') {
                state = after_quote;
            } else {
                field += c;
            }
            continue;
        }
        // A quote straight after a closing one reopens the field and adds one quote, so "a""b"
        // reads as a"b. Any other text after the closing quote goes on as in_field, where quotes
        // are literal: "a"b"c reads as ab"c.
        if (state == after_quote && c == '"') {
            field += '"';
            state = in_quoted;
            continue;
        }
        if (line_end) {
            current.fields.push_back(field);
            current.end = i;
            records.push_back(current);
            // Steps over the LF of a CR LF, which would otherwise end a second, empty record.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            current = record{};
            current.begin = i + 1;
            field.clear();
            state = start_field;
        } else if (c == delimiter) {
            current.fields.push_back(field);
            field.clear();
            state = start_field;
        } else if (state == start_field && c == '"') {
            state = in_quoted;
        } else {
            field += c;
            state = in_field;
        }
    }
    // Text left after the last line end is a record of its own, while a final line end opens none:
    // "a" and "a\n" both give one record.
    if (current.begin < text.size()) {
        current.fields.push_back(field);
        current.end = text.size();
        // Only the last record can be unterminated, since a line break within quotes never ends a
        // record.
        current.unterminated = state == in_quoted;
        records.push_back(current);
    }
    return records;
}

// quote_line is 0 unless the record is unterminated, as the reader is asked for it only then.
struct read_record {
    std::string text;
    std::size_t line;
    bool quotes;
    bool unterminated;
    std::size_t quote_line;
};

// A delimiter of 0 leaves the reader without a set_delimiter call. The terminator is fetched after
// the last record, when the whole input has been read.
std::vector<read_record> read_all(const std::string& text, std::size_t chunk, char delimiter,
                                  std::string& terminator) {
    std::istringstream in(text);
    csv_reader reader(in, chunk);
    if (delimiter != 0) {
        reader.set_delimiter(delimiter);
    }
    std::vector<read_record> out;
    std::string_view r;
    while (reader.next(r)) {
        out.push_back({std::string(r), reader.line(), reader.has_quotes(), reader.unterminated(),
                       reader.unterminated() ? reader.quote_line() : 0});
    }
    // The loop ends whenever next() returns false, so this tells a real end of input from an early
    // stop.
    FUZZ_CHECK(!reader.too_long() && !reader.error(), "the reader stopped early");
    terminator = reader.terminator();
    return out;
}

bool same(const read_record& a, const read_record& b) {
    return a.text == b.text && a.line == b.line && a.quotes == b.quotes &&
           a.unterminated == b.unterminated && a.quote_line == b.quote_line;
}

} // namespace

// Byte 0 picks the delimiter, byte 1 the chunk size and the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static constexpr char delimiters[] = {0, ',', ';', '\t', '|'};
    const char delimiter = delimiters[data[0] % sizeof delimiters];
    // Gives 1 to 40, never 0: a byte of 40 gives 1 and 79 gives 40. Such small chunks put quotes,
    // CR LF pairs and the byte order mark across chunk edges.
    const std::size_t chunk = 1 + data[1] % 40;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::string terminator;
    std::string small_terminator;
    const std::vector<read_record> whole = read_all(text, 1U << 20U, delimiter, terminator);
    const std::vector<read_record> chunked = read_all(text, chunk, delimiter, small_terminator);
    // Equal counts come first, because the loop below indexes both lists by the same i.
    FUZZ_CHECK(whole.size() == chunked.size(), "chunk " + std::to_string(chunk) + ": " +
                                                   std::to_string(chunked.size()) +
                                                   " records, not " + std::to_string(whole.size()));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(same(whole[i], chunked[i]), "record " + std::to_string(i),
                   kestrel::fuzz::escaped(whole[i].text), kestrel::fuzz::escaped(chunked[i].text));
    }
    FUZZ_CHECK(terminator == small_terminator, "terminators differ");
    if (delimiter == 0) {
        return 0; // the header rule: quotes open after any delimiter; nothing to split by
    }

    const std::vector<record> want = reference(text, delimiter);
    FUZZ_CHECK(want.size() == whole.size(),
               std::to_string(whole.size()) + " records, not " + std::to_string(want.size()),
               kestrel::fuzz::escaped(text));
    std::vector<std::string_view> fields;
    std::vector<std::string_view> plain;
    // A deque leaves its elements in place as it grows at the end; a vector would move them, and
    // views into short strings would dangle.
    std::deque<std::string> unescaped;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const read_record& got = whole[i];
        // Compares with the raw input, so quotes and the byte order mark must be kept and the line
        // ending left out.
        FUZZ_CHECK(got.text == text.substr(want[i].begin, want[i].end - want[i].begin),
                   "record " + std::to_string(i) + " is " + kestrel::fuzz::escaped(got.text));
        FUZZ_CHECK(got.unterminated == want[i].unterminated, "record " + std::to_string(i));
        // The flag must be set for any quote byte, even a literal one in mid-field, because it
        // decides below whether the plain split applies.
        FUZZ_CHECK(got.quotes == (got.text.find('"') != std::string::npos), "quote flag");
        std::string_view body = got.text;
        // Only at the start of the input are these bytes a mark; in later records they are data.
        if (i == 0 && body.starts_with("\xEF\xBB\xBF")) {
            body.remove_prefix(3);
        }
        split_fields(body, delimiter, fields, unescaped);
        FUZZ_CHECK(std::vector<std::string>(fields.begin(), fields.end()) == want[i].fields,
                   "fields of record " + std::to_string(i) + ": " +
                       kestrel::fuzz::escaped(got.text));
        // Without a quote byte nothing needs unescaping, so both splitters must agree on every
        // field.
        if (!got.quotes) {
            split_plain_fields(body, delimiter, plain);
            FUZZ_CHECK(plain == fields, "fast split of " + kestrel::fuzz::escaped(got.text));
        }
    }
    return 0;
}
