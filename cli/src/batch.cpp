#include "batch.hpp"

#include "codes.hpp"
#include "csv.hpp"
#include "fd_stream.hpp"
#include "json.hpp"
#include "kestrel/eirp_entry.hpp"
#include "kestrel/evaluation.hpp"
#include "kestrel/record_builder.hpp"
#include "kestrel/record_names.hpp"
#include "kestrel/results_request.hpp"
#include "kestrel/unique_fd.hpp"
#include "record_files.hpp"
#include "records.hpp"
#include "site_summary.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrel::cli {
namespace {

enum column : std::size_t {
    c_range,
    c_acc,
    c_dir,
    c_f,
    c_h,
    c_h2,
    c_a,
    c_d,
    c_asl,
    c_alpha,
    c_obw,
    c_eirp,
    c_eirp_dbm,
    c_eirp_dbw,
    c_site,
    column_count
};

constexpr std::array<std::string_view, column_count> column_names{
    "range", "acc",   "dir", "f",    "h",        "h2",       "a",   "d",
    "asl",   "alpha", "obw", "eirp", "eirp_dbm", "eirp_dbw", "site"};
// The installation's EIRP comes from one of these, in its unit.
constexpr std::array<std::pair<column, power_unit>, 3> eirp_columns{
    {{c_eirp, power_unit::w}, {c_eirp_dbm, power_unit::dbm}, {c_eirp_dbw, power_unit::dbw}}};
constexpr std::array<column, 4> required_columns{c_range, c_acc, c_dir, c_h};

constexpr std::array<std::pair<column, entry_field>, 8> box_columns{{
    {c_f, entry_field::freq},
    {c_h, entry_field::h_txt},
    {c_h2, entry_field::h2_txt},
    {c_a, entry_field::a_txt},
    {c_d, entry_field::d_txt},
    {c_asl, entry_field::Asl_txt},
    {c_alpha, entry_field::Alpha_txt},
    {c_obw, entry_field::Obw_txt},
}};

constexpr std::size_t absent = static_cast<std::size_t>(-1);

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y;
           });
}

struct layout {
    std::array<std::size_t, column_count> index{};
    std::size_t field_count = 0;
    char delimiter = ',';
    std::string terminator = "\n";
    std::size_t eirp = absent; // the EIRP column, if any
    power_unit eirp_unit = power_unit::w;
    bool solve_h = false;
    bool summarize = false; // rows hand their sites over
};

// The columns a row adds after its own, with their leading delimiters.
std::string added_columns(const layout& l) {
    std::vector<std::string_view> names{"eirp_public_w", "eirp_occupational_w"};
    if (l.eirp != absent) {
        names.insert(names.end(), {"public_verdict", "occupational_verdict",
                                   "exposure_ratio_public", "exposure_ratio_occupational"});
    }
    if (l.solve_h) {
        names.insert(names.end(), {"min_h_public_m", "min_h_occupational_m"});
    }
    names.insert(names.end(), {"notes", "error"});
    std::string head;
    for (const std::string_view name : names) {
        head += l.delimiter;
        head += name;
    }
    return head;
}

// The first reading of a batch with records: the name of each data row's record, in row
// order ("" for a row that fails), and a hash of each row's text, by which the second
// reading tells that it sees the same rows.
struct record_plan {
    std::vector<std::string> names;
    std::vector<std::size_t> hashes;
    std::size_t count = 0; // rows with a name
};

// What the workers of the second reading need to write the records.
struct record_job {
    const record_plan* plan;
    const record_session* session;
    std::string folder; // with a '/' at the end
    bool overwrite;
    std::atomic<bool>* changed; // set when a row differs from its first reading
};

std::size_t row_hash(std::string_view record) {
    return std::hash<std::string_view>{}(record);
}

// One worker's reusable scratch, and the row's outcome appended to `out`.
class row_processor {
public:
    explicit row_processor(const layout& l, const record_job* records = nullptr)
        : layout_(l), records_(records) {}

    // Appends the output row of data row `row` (from 1), writing its record when asked to;
    // false when the row failed. `plain`: the record has no quote.
    bool process(std::string_view record, bool plain, std::string& out, std::size_t row = 0) {
        if (plain) {
            split_plain_fields(record, layout_.delimiter, fields_);
        } else {
            split_fields(record, layout_.delimiter, fields_, unescaped_);
        }
        errors_.clear();
        result_.reset();
        eirp_.reset();
        const bool whole = fields_.size() == layout_.field_count;
        if (whole) {
            compute();
        } else {
            errors_.push_back("the row has " + std::to_string(fields_.size()) +
                              " fields, the header " + std::to_string(layout_.field_count));
        }
        failed_ = !errors_.empty();
        if (records_ != nullptr) {
            write_record(record, row);
        }
        // A row too wide goes out as it came, its extra fields and all.
        write(fields_.size() >= layout_.field_count ? record : std::string_view{}, out);
        return errors_.empty();
    }

    // A last record whose quoted field never closes: its fields as far as they go.
    void unterminated(std::string_view record, std::size_t quote_line, std::string& out) {
        split_fields(record, layout_.delimiter, fields_, unescaped_);
        errors_.assign(1, "a quoted field opened on line " + std::to_string(quote_line) +
                              " is not closed before the end of the file");
        result_.reset();
        eirp_.reset();
        failed_ = true;
        write({}, out);
    }

    // The site of the row just processed, trimmed.
    [[nodiscard]] std::string_view site() const { return trim(field(c_site)); }

    // Drops the rows' contributions to their sites, for a reading that makes no summary.
    void forget_sites() { site_rows_.clear(); }

    // The rows' contributions to their sites since the last call, in row order.
    void hand_over_sites(site_summary& summary) {
        for (site_row& row : site_rows_) {
            summary.add(row);
        }
        site_rows_.clear();
    }

private:
    std::string_view field(column c) const {
        const std::size_t i = layout_.index[c];
        return i == absent || i >= fields_.size() ? std::string_view{} : fields_[i];
    }

    void compute() {
        choice codes;
        for (const auto& [col, code, highest] :
             {std::tuple{c_range, &codes.range, 3}, std::tuple{c_acc, &codes.acc, 4},
              std::tuple{c_dir, &codes.dir, 3}}) {
            const std::string_view text = trim(field(col));
            if (text.empty()) {
                continue; // not chosen: the request says so
            }
            if (const auto c = category_code(text, highest)) {
                *code = *c;
            } else {
                errors_.push_back(category_error(column_names[col], text, highest));
            }
        }
        if (!errors_.empty()) {
            return;
        }
        if (codes.acc == 2 && codes.dir == 3) {
            errors_.emplace_back(incompatible_categories);
            return;
        }
        std::array<std::string_view, all_entry_fields.size()> texts{};
        for (const auto& [col, box] : box_columns) {
            if (layout_.index[col] != absent) {
                texts[static_cast<std::size_t>(box)] = field(col);
            }
        }
        results_request(boxes_for(codes, texts), codes, request_);
        if (!request_.values) {
            errors_ = request_.messages();
            return;
        }
        codes_ = codes; // what the record shows
        if (layout_.eirp != absent) {
            if (const std::string_view text = fields_[layout_.eirp]; !text.empty()) {
                std::string error;
                eirp_ = parse_eirp(text, &error, layout_.eirp_unit);
                if (!eirp_) {
                    errors_.push_back(std::move(error));
                }
            } else if (layout_.solve_h || layout_.summarize) {
                errors_.emplace_back("Insert EIRP value");
            }
        }
        result_ = evaluate(codes, *request_.values, eirp_, {layout_.solve_h});
        if (result_->verdicts) {
            verdicts_ = *result_->verdicts;
        }
        heights_ = result_->heights.value_or(minimum_heights{});
    }

    // The input columns as they came (re-quoted, at least to the header's width, when
    // `record` is empty), then the added ones.
    void write(std::string_view record, std::string& out) {
        const char d = layout_.delimiter;
        if (!record.empty()) {
            out.append(record);
        } else {
            for (std::size_t i = 0; i < std::max(layout_.field_count, fields_.size()); ++i) {
                if (i > 0) {
                    out += d;
                }
                append_field(out, i < fields_.size() ? fields_[i] : std::string_view{}, d);
            }
        }
        out += d;
        if (result_) {
            append_number(out, result_->result.values.eirp_public);
        }
        out += d;
        if (result_) {
            append_number(out, result_->result.values.eirp_occupational);
        }
        const bool judged = result_ && eirp_;
        if (layout_.eirp != absent) {
            for (const verdict v : {verdicts_.public_verdict, verdicts_.occupational_verdict}) {
                out += d;
                if (judged) {
                    out += verdict_text(v);
                }
            }
            for (const double ratio : {verdicts_.ratio_public, verdicts_.ratio_occupational}) {
                out += d;
                if (judged && !std::isnan(ratio)) {
                    append_number(out, ratio);
                }
            }
        }
        if (layout_.solve_h) {
            for (const auto& h : {heights_.public_m, heights_.occupational_m}) {
                out += d;
                if (judged && h) {
                    append_number(out, *h);
                }
            }
        }
        out += d;
        if (result_) {
            append_field(out, joined(result_->result.notes), d);
        }
        out += d;
        if (!errors_.empty()) {
            append_field(out, joined(errors_), d);
        }
        out += layout_.terminator;

        if (layout_.summarize) {
            site_row& row = site_rows_.emplace_back();
            row.site = trim(field(c_site));
            row.failed = failed_; // a record that could not be written changes no sum
            row.ratio_public = judged ? verdicts_.ratio_public : 0.0;
            row.ratio_occupational = judged ? verdicts_.ratio_occupational : 0.0;
            if (result_) {
                row.notes = result_->result.notes;
            }
        }
    }

    // The row's record, under the name the first reading gave it. Kept out of line, so that
    // the rows of a run without records are processed as before.
    [[gnu::cold]] void write_record(std::string_view record, std::size_t row) {
        const record_job& job = *records_;
        const bool known = row >= 1 && row <= job.plan->names.size() &&
                           job.plan->hashes[row - 1] == row_hash(record);
        const std::string* name = known ? &job.plan->names[row - 1] : nullptr;
        if (name == nullptr || name->empty() != failed_) {
            errors_.emplace_back("the input changed after it was first read: no record");
            job.changed->store(true);
            return;
        }
        if (failed_) {
            return;
        }
        const record_data data =
            build_record({site(), codes_, request_, *result_, job.session->conventions(),
                          job.session->timestamp()});
        std::string error;
        if (!job.session->write(data, job.folder + *name, job.overwrite, error)) {
            errors_.push_back("record not written: " + error);
        }
    }

    static std::string joined(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& t : texts) {
            all += all.empty() ? "" : "; ";
            all += t;
        }
        return all;
    }

    const layout& layout_;
    const record_job* records_;
    request_outcome request_; // reused row after row
    choice codes_;
    bool failed_ = false; // the row failed before any record was written
    std::vector<std::string_view> fields_;
    std::deque<std::string> unescaped_;
    std::vector<std::string> errors_;
    std::optional<evaluation> result_;
    std::optional<double> eirp_;
    installation_verdicts verdicts_{};
    minimum_heights heights_;
    std::vector<site_row> site_rows_;
};

// Picks the one EIRP column of the header; false, with a message, when there are several.
bool take_eirp_column(layout& l, std::ostream& err) {
    std::string named;
    for (const auto& [col, unit] : eirp_columns) {
        if (l.index[col] == absent) {
            continue;
        }
        if (l.eirp != absent) {
            err << "kestrel-eirp: the header names two EIRP columns, " << named << " and "
                << column_names[col] << ": keep one\n";
            return false;
        }
        l.eirp = l.index[col];
        l.eirp_unit = unit;
        named = column_names[col];
    }
    return true;
}

class progress_bar {
public:
    progress_bar(std::ostream& err, bool on, std::size_t total_bytes)
        : err_(err), on_(on), total_(total_bytes), last_(std::chrono::steady_clock::now()) {}

    void update(std::size_t rows, std::size_t bytes, bool final = false) {
        if (!on_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!final && now - last_ < std::chrono::milliseconds(200)) {
            return;
        }
        last_ = now;
        err_ << '\r';
        if (total_ > 0) {
            const double share =
                std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_));
            const int filled = static_cast<int>(share * 30);
            err_ << '[' << std::string(static_cast<std::size_t>(filled), '#')
                 << std::string(static_cast<std::size_t>(30 - filled), ' ') << "] "
                 << static_cast<int>(share * 100) << "% ";
        }
        err_ << rows << " rows" << (final ? "\n" : "") << std::flush;
    }

private:
    std::ostream& err_;
    bool on_;
    std::size_t total_;
    std::chrono::steady_clock::time_point last_;
};

// A NUL byte in the header's text: a binary file, as the end of a sentence naming it.
std::optional<std::string> nul_problem(std::string_view header) {
    if (const std::size_t nul = header.find('\0'); nul != std::string_view::npos) {
        return " holds a NUL byte in its header (byte " + std::to_string(nul + 1) +
               "): it is not a text CSV file";
    }
    return std::nullopt;
}

// Why the first bytes cannot be read as UTF-8 CSV, as the end of a sentence naming the
// input; nothing when they can.
std::optional<std::string> encoding_problem(std::string_view head) {
    using namespace std::string_view_literals;
    const auto starts = [&](std::string_view prefix) { return head.starts_with(prefix); };
    const char* encoding = nullptr;
    if (starts("\x00\x00\xFE\xFF"sv)) {
        encoding = "UTF-32 (big-endian)";
    } else if (starts("\xFF\xFE\x00\x00"sv)) {
        encoding = "UTF-32 (little-endian)";
    } else if (starts("\xFE\xFF"sv)) {
        encoding = "UTF-16 (big-endian)";
    } else if (starts("\xFF\xFE"sv)) {
        encoding = "UTF-16 (little-endian)";
    } else if (head.size() >= 4) {
        // Without a byte-order mark, ASCII header text shows its encoding by its NUL bytes.
        const bool z0 = head[0] == 0;
        const bool z1 = head[1] == 0;
        const bool z2 = head[2] == 0;
        const bool z3 = head[3] == 0;
        if (!z0 && z1 && z2 && z3) {
            encoding = "UTF-32 (little-endian)";
        } else if (z0 && z1 && z2 && !z3) {
            encoding = "UTF-32 (big-endian)";
        } else if (!z0 && z1 && !z2 && z3) {
            encoding = "UTF-16 (little-endian)";
        } else if (z0 && !z1 && z2 && !z3) {
            encoding = "UTF-16 (big-endian)";
        }
    }
    if (encoding != nullptr) {
        return std::string(" is ") + encoding + " text: save it as UTF-8 CSV";
    }
    return nul_problem(head.substr(0, head.find_first_of("\r\n")));
}

// Of the delimiters a batch takes, the one that splits the header into the most fields;
// the first of them on a tie.
char detect_delimiter(std::string_view header) {
    std::vector<std::string_view> fields;
    std::deque<std::string> unescaped;
    char best = ',';
    std::size_t most = 0;
    for (const char d : batch_delimiters) {
        split_fields(header, d, fields, unescaped);
        if (fields.size() > most) {
            most = fields.size();
            best = d;
        }
    }
    return best;
}

std::string count_of(std::size_t n, std::string_view thing) {
    return std::to_string(n) + ' ' + std::string(thing) + (n == 1 ? "" : "s");
}

// Nothing but spaces: a blank line, which carries no row.
bool is_blank(std::string_view record, char delimiter) {
    return std::all_of(record.begin(), record.end(),
                       [&](char c) { return c == ' ' || (c == '\t' && delimiter != '\t'); });
}

// Input text held per batch of rows: a bound by bytes as well as by rows keeps memory flat
// whatever the width of the rows.
constexpr std::size_t batch_rows = 16384;
constexpr std::size_t batch_bytes = 4U << 20U;
constexpr std::size_t output_bytes = 1U << 20U;
// With records, each row takes milliseconds: rows go out soon after their records, so that
// the output and the progress bar follow.
constexpr std::size_t record_batch_rows_per_job = 8;

// The header read and checked, with the delimiter it uses; nothing, with the reason on
// `err`, when it cannot be used. `raw_header` is valid until the reader is next called.
[[gnu::cold]] std::optional<layout> read_header(csv_reader& reader, const batch_options& options,
                                                const std::string& name,
                                                std::string_view& raw_header, std::ostream& err) {
    if (options.delimiter) {
        reader.set_delimiter(*options.delimiter);
    }
    if (const auto problem = encoding_problem(reader.peek())) {
        err << "kestrel-eirp: " << name << *problem << '\n';
        return std::nullopt;
    }
    if (!reader.next(raw_header)) {
        if (reader.error()) {
            err << "kestrel-eirp: cannot read " << name << ": " << reader.error().message() << '\n';
        } else if (reader.too_long()) {
            err << "kestrel-eirp: " << name << ", line 1: record longer than "
                << (csv_reader::max_record >> 20U) << " MiB\n";
        } else {
            err << "kestrel-eirp: " << name << " is empty: a header row is needed\n";
        }
        return std::nullopt;
    }
    const auto without_bom = [](std::string_view h) {
        return h.starts_with("\xEF\xBB\xBF") ? h.substr(3) : h; // as some spreadsheets write
    };
    layout l;
    if (options.delimiter) {
        l.delimiter = *options.delimiter;
    } else {
        // The header was read with any delimiter opening a quote; again with the one it uses.
        l.delimiter = detect_delimiter(without_bom(raw_header));
        reader.set_delimiter(l.delimiter);
        reader.unread();
        reader.next(raw_header);
    }
    const std::string_view header = without_bom(raw_header);
    if (const auto problem = nul_problem(raw_header)) {
        err << "kestrel-eirp: " << name << *problem << '\n';
        return std::nullopt;
    }
    if (reader.unterminated()) {
        err << "kestrel-eirp: " << name << ": the quoted field opened on line "
            << reader.quote_line() << " of the header is not closed before the end of the file\n";
        return std::nullopt;
    }
    l.terminator = reader.terminator();
    l.index.fill(absent);
    std::vector<std::string_view> names;
    std::deque<std::string> unescaped;
    split_fields(header, l.delimiter, names, unescaped);
    l.field_count = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t c = 0; c < column_count; ++c) {
            if (same_name(trim(names[i]), column_names[c])) {
                if (l.index[c] != absent) {
                    err << "kestrel-eirp: the header names the column '" << column_names[c]
                        << "' twice\n";
                    return std::nullopt;
                }
                l.index[c] = i;
            }
        }
    }
    std::string missing;
    for (const column c : required_columns) {
        if (l.index[c] == absent) {
            missing += (missing.empty() ? "" : ", ") + std::string(column_names[c]);
        }
    }
    if (!missing.empty()) {
        err << "kestrel-eirp: the header lacks the column"
            << (missing.find(',') != std::string::npos ? "s " : " ") << missing << " (delimiter '"
            << (l.delimiter == '\t' ? std::string("tab") : std::string(1, l.delimiter)) << "')\n";
        return std::nullopt;
    }
    if (!take_eirp_column(l, err)) {
        return std::nullopt;
    }
    l.solve_h = options.solve_h;
    l.summarize = !options.site_summary_path.empty();
    if ((l.solve_h || l.summarize) && l.eirp == absent) {
        err << "kestrel-eirp: " << (l.solve_h ? "--solve h" : "--site-summary")
            << " needs the installation's EIRP: a column eirp, eirp_dbm or eirp_dbw\n";
        return std::nullopt;
    }
    return l;
}

// Why the reading stopped before the end of the input, as a sentence naming it and saying
// how many rows were written (or, without `rows`, that no record was); nothing when it read
// the input whole.
[[gnu::cold]] std::optional<std::string> reading_problem(const csv_reader& reader,
                                                         const std::string& name, bool regular,
                                                         std::size_t regular_size,
                                                         std::optional<std::size_t> rows) {
    if (reader.too_long()) {
        return name + ", line " + std::to_string(reader.line()) + ": record longer than " +
               std::to_string(csv_reader::max_record >> 20U) + " MiB; " +
               (rows ? "the run stopped after " + count_of(*rows, "row")
                     : std::string("no record was written"));
    }
    if (reader.error()) {
        return "reading " + name +
               (rows ? " failed after " + count_of(*rows, "row") + ": " + reader.error().message()
                     : " failed: " + reader.error().message() + "; no record was written");
    }
    if (regular && reader.bytes_read() < regular_size) {
        return name + " shrank while it was read (" + std::to_string(reader.bytes_read()) + " of " +
               std::to_string(regular_size) + " bytes): rows may be missing";
    }
    return std::nullopt;
}

// The first reading: every row computed, to learn which rows get a record and under what
// name. 0, or 2 with the reason on `err` (nothing is written then).
[[gnu::cold]] int plan_records(std::streambuf& source, const batch_options& options,
                               const std::string& name, std::size_t size, record_plan& plan,
                               std::ostream& err) {
    csv_reader reader(source);
    std::string_view raw_header;
    const std::optional<layout> l = read_header(reader, options, name, raw_header, err);
    if (!l) {
        return 2;
    }
    row_processor worker(*l);
    record_names names;
    std::string scratch;
    std::string_view record;
    while (reader.next(record)) {
        if (!reader.unterminated() && is_blank(record, l->delimiter)) {
            continue;
        }
        plan.hashes.push_back(row_hash(record));
        if (reader.unterminated()) {
            plan.names.emplace_back(); // a failed row
            break;
        }
        scratch.clear();
        const bool computed = worker.process(record, !reader.has_quotes(), scratch);
        worker.forget_sites();
        plan.names.push_back(computed ? names.take(worker.site(), plan.names.size() + 1)
                                      : std::string());
        plan.count += computed ? 1 : 0;
    }
    if (const auto problem = reading_problem(reader, name, true, size, std::nullopt)) {
        err << "kestrel-eirp: " << *problem << '\n';
        return 2;
    }
    return 0;
}

} // namespace

int run_batch(const batch_options& options, std::istream& standard_input, std::ostream& out,
              std::ostream& err) {
    const bool from_stdin = options.file == "-";
    const std::string name = from_stdin ? "standard input" : "'" + options.file + "'";
    std::streambuf* source = standard_input.rdbuf();
    platform::unique_fd file;
    std::optional<fd_inbuf> file_buf;
    std::size_t regular_size = 0; // of a regular file when opened, to tell that it shrank
    bool regular = false;
    if (!from_stdin) {
        // Opened as it is, so that a pipe, a FIFO or /dev/stdin is read like standard input.
        file.reset(::open(options.file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.valid()) {
            err << "kestrel-eirp: cannot read " << name << ": " << std::strerror(errno) << '\n';
            return 2;
        }
        struct stat st {};
        if (::fstat(file.get(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                err << "kestrel-eirp: cannot read " << name << ": it is a directory\n";
                return 2;
            }
            regular = S_ISREG(st.st_mode);
            regular_size = regular ? static_cast<std::size_t>(st.st_size) : 0;
        }
        file_buf.emplace(file.get());
        source = &*file_buf;
    }

    // Records need every name before the first is written, so the input is read twice.
    const bool records = !options.records_dir.empty();
    rereadable_input input;
    record_plan plan;
    std::optional<record_session> session;
    std::atomic<bool> changed{false};
    std::optional<record_job> job;
    if (records) {
        if (regular) {
            input.use(file.get(), regular_size);
        } else if (!input.spool(*source, name, err)) {
            return 2;
        }
        regular = true;
        regular_size = input.size();
        fd_inbuf* first = input.from_start(name, err);
        if (first == nullptr) {
            return 2;
        }
        if (const int status = plan_records(*first, options, name, regular_size, plan, err);
            status != 0) {
            return status;
        }
        // Loaded first, so that a program without its module makes no folder.
        if (plan.count > 0) {
            session = record_session::start(options.record_conventions, err);
            if (!session) {
                return 2;
            }
        }
        if (const int status =
                prepare_record_folder(options.records_dir, plan.names, options.overwrite, err);
            status != 0) {
            return status;
        }
        source = input.from_start(name, err);
        if (source == nullptr) {
            return 2;
        }
        job.emplace(record_job{&plan, session ? &*session : nullptr,
                               folder_prefix(options.records_dir), options.overwrite, &changed});
    }

    csv_reader reader(*source);
    std::string_view raw_header;
    const std::optional<layout> header = read_header(reader, options, name, raw_header, err);
    if (!header) {
        return 2;
    }
    const layout& l = *header;
    std::ofstream summary_file;
    site_summary summary;
    if (l.summarize &&
        !open_site_summary(options.site_summary_path, options.file, summary_file, err)) {
        return 2;
    }
    // A run that stops part-way leaves no half-written summary behind.
    const auto stop = [&] {
        if (l.summarize) {
            discard_site_summary(options.site_summary_path, summary_file, err);
        }
        return 2;
    };

    // The header as it came, byte-order mark and all, so that spreadsheets reopen the
    // output in the same encoding. A failed write ends the run at once; the caller, who owns
    // the stream, names the reason.
    if (!(out << raw_header << added_columns(l) << l.terminator)) {
        return stop();
    }

    // Rows are gathered in batches, worked on by `jobs` workers, and written in order.
    const unsigned jobs = options.jobs > 0 ? options.jobs : 1;
    const std::size_t rows_per_batch = records ? record_batch_rows_per_job * jobs : batch_rows;
    const record_job* const record_work = job && job->session != nullptr ? &*job : nullptr;
    std::vector<row_processor> workers(jobs, row_processor(l, record_work));
    std::vector<std::string> outputs(jobs);
    std::vector<std::size_t> failures(jobs);
    std::vector<std::exception_ptr> thrown(jobs);
    unsigned thread_limit = jobs; // lowered for good once a thread cannot start
    std::string batch_text;
    std::vector<std::size_t> ends;
    std::size_t rows = 0;
    std::size_t failed = 0;
    progress_bar bar(err, options.progress, regular_size);

    const auto write_out = [&](std::string& text) {
        out << text;
        text.clear();
        return static_cast<bool>(out);
    };
    // The rows of a record run must be those of its first reading.
    const auto still_the_same = [&] {
        if (!changed.load()) {
            return true;
        }
        err << "kestrel-eirp: " << name
            << " changed after it was first read: the run stopped, the rows written so far "
               "stand\n";
        return false;
    };
    const auto flush = [&] {
        const std::size_t n = ends.size();
        if (n == 0) {
            return write_out(outputs[0]); // one job: only what it wrote is left
        }
        const auto work = [&](unsigned w) {
            outputs[w].clear();
            failures[w] = 0;
            // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): jobs is at least 1, set above
            const std::size_t first = n * w / jobs;
            const std::size_t last = n * (w + 1) / jobs;
            for (std::size_t r = first; r < last; ++r) {
                const std::size_t begin = r == 0 ? 0 : ends[r - 1];
                if (!workers[w].process(std::string_view(batch_text).substr(begin, ends[r] - begin),
                                        false, outputs[w], rows + r + 1)) {
                    ++failures[w];
                }
            }
        };
        if (jobs == 1 || n < 2 * jobs) {
            for (unsigned w = 0; w < jobs; ++w) {
                work(w);
            }
        } else {
            // Each thread takes the next share until none is left, so that the shares are
            // done, and the output is the same, however many threads could start.
            std::atomic<unsigned> next_share{0};
            const auto runner = [&] {
                for (unsigned w = next_share++; w < jobs; w = next_share++) {
                    try {
                        work(w);
                    } catch (...) {
                        thrown[w] = std::current_exception();
                    }
                }
            };
            std::vector<std::thread> threads;
            threads.reserve(thread_limit - 1);
            for (unsigned t = 1; t < thread_limit; ++t) {
                try {
                    threads.emplace_back(runner);
                } catch (const std::system_error&) {
                    err << "kestrel-eirp: note: only " << t << " of " << jobs
                        << " threads could start; the rows are shared among those\n";
                    thread_limit = t;
                }
            }
            runner();
            for (auto& t : threads) {
                t.join();
            }
            for (std::exception_ptr& e : thrown) {
                if (e) {
                    std::rethrow_exception(std::exchange(e, nullptr));
                }
            }
        }
        bool written = true;
        for (unsigned w = 0; w < jobs && written; ++w) {
            written = write_out(outputs[w]);
            failed += failures[w];
            workers[w].hand_over_sites(summary);
        }
        rows += n;
        batch_text.clear();
        ends.clear();
        bar.update(rows, reader.bytes_consumed());
        return written;
    };

    std::string_view record;
    while (reader.next(record)) {
        if (reader.unterminated()) {
            // Whatever came before stands; this last record is reported, not guessed at.
            if (!flush()) {
                return stop();
            }
            workers[0].unterminated(record, reader.quote_line(), outputs[0]);
            workers[0].hand_over_sites(summary);
            ++failed;
            ++rows;
            break;
        }
        if (is_blank(record, l.delimiter)) {
            continue; // blank lines carry nothing
        }
        if (jobs == 1) {
            // One worker: straight from the reader's buffer, no batch to gather.
            if (!workers[0].process(record, !reader.has_quotes(), outputs[0], rows + 1)) {
                ++failed;
            }
            workers[0].hand_over_sites(summary);
            if (++rows % rows_per_batch == 0 || outputs[0].size() >= output_bytes) {
                if (!write_out(outputs[0])) {
                    return stop();
                }
                bar.update(rows, reader.bytes_consumed());
            }
            if (!still_the_same()) {
                write_out(outputs[0]);
                return stop();
            }
            continue;
        }
        batch_text.append(record);
        ends.push_back(batch_text.size());
        if ((ends.size() == rows_per_batch || batch_text.size() >= batch_bytes) && !flush()) {
            return stop();
        }
        if (!still_the_same()) {
            return stop();
        }
    }
    if (!flush() || !out.flush()) {
        return stop();
    }
    bar.update(rows, reader.bytes_consumed(), true);
    if (!still_the_same()) {
        return stop();
    }
    if (const auto problem = reading_problem(reader, name, regular, regular_size, rows)) {
        err << "kestrel-eirp: " << *problem << '\n';
        return stop();
    }
    if (l.summarize && !write_site_summary(summary, options.site_summary_path, summary_file,
                                           l.delimiter, l.terminator, err)) {
        return 2;
    }
    if (failed > 0) {
        err << "kestrel-eirp: " << failed << " of " << count_of(rows, "row")
            << " failed; see the error column\n";
        return 1;
    }
    return 0;
}

} // namespace kestrel::cli
