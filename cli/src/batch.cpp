#include "batch.hpp"

#include "box_view.hpp"
#include "codes.hpp"
#include "csv.hpp"
#include "json.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/eirp_entry.hpp"
#include "site_summary.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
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

// One worker's reusable scratch, and the row's outcome appended to `out`.
class row_processor {
public:
    explicit row_processor(const layout& l) : layout_(l) {}

    // Appends the output row; false when the row failed. `plain`: the record has no quote.
    bool process(std::string_view record, bool plain, std::string& out) {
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
        write(whole ? record : std::string_view{}, out);
        return errors_.empty();
    }

    // A last record whose quoted field never closes: its fields as far as they go.
    void unterminated(std::string_view record, std::string& out) {
        split_fields(record, layout_.delimiter, fields_, unescaped_);
        errors_.assign(1, "a quoted field is not closed before the end of the file");
        result_.reset();
        eirp_.reset();
        write({}, out);
    }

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
        view_.reset(codes);
        for (const auto& [col, box] : box_columns) {
            if (layout_.index[col] != absent) {
                view_.fill(box, field(col));
            }
        }
        const std::optional<inputs> in = read_request(view_, codes);
        if (!in) {
            errors_ = view_.errors();
            return;
        }
        result_ = assess(codes, *in);
        if (layout_.eirp == absent) {
            return;
        }
        if (const std::string_view text = fields_[layout_.eirp]; !text.empty()) {
            std::string error;
            eirp_ = parse_eirp(text, &error, layout_.eirp_unit);
            if (!eirp_) {
                errors_.push_back(std::move(error));
            }
        } else if (layout_.solve_h || layout_.summarize) {
            errors_.emplace_back("Insert EIRP value");
        }
        if (eirp_) {
            verdicts_ = judge_installation(*result_, *eirp_);
            if (layout_.solve_h) {
                heights_ = solve_minimum_height(codes, *in, *eirp_);
            }
        }
    }

    // The input columns as they came (re-quoted to the header's width when `record` is
    // empty), then the added ones.
    void write(std::string_view record, std::string& out) {
        const char d = layout_.delimiter;
        if (!record.empty()) {
            out.append(record);
        } else {
            for (std::size_t i = 0; i < layout_.field_count; ++i) {
                if (i > 0) {
                    out += d;
                }
                append_field(out, i < fields_.size() ? fields_[i] : std::string_view{}, d);
            }
        }
        out += d;
        if (result_) {
            append_number(out, result_->values.eirp_public);
        }
        out += d;
        if (result_) {
            append_number(out, result_->values.eirp_occupational);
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
            append_field(out, joined(result_->notes), d);
        }
        out += d;
        if (!errors_.empty()) {
            append_field(out, joined(errors_), d);
        }
        out += layout_.terminator;

        if (layout_.summarize) {
            site_row& row = site_rows_.emplace_back();
            row.site = trim(field(c_site));
            row.failed = !errors_.empty();
            row.ratio_public = judged ? verdicts_.ratio_public : 0.0;
            row.ratio_occupational = judged ? verdicts_.ratio_occupational : 0.0;
            if (result_) {
                row.notes = result_->notes;
            }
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
    box_view view_{choice{}};
    std::vector<std::string_view> fields_;
    std::deque<std::string> unescaped_;
    std::vector<std::string> errors_;
    std::optional<assessment> result_;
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

} // namespace

int run_batch(const batch_options& options, std::istream& standard_input, std::ostream& out,
              std::ostream& err) {
    std::ifstream file;
    std::istream* in = &standard_input;
    std::size_t total_bytes = 0;
    if (options.file != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(options.file, ec)) {
            err << "kestrel-eirp: cannot read '" << options.file << "': it is a directory\n";
            return 2;
        }
        file.open(options.file, std::ios::binary);
        if (!file) {
            err << "kestrel-eirp: cannot read '" << options.file << "': " << std::strerror(errno)
                << '\n';
            return 2;
        }
        file.seekg(0, std::ios::end);
        const auto size = file.tellg();
        total_bytes = size > 0 ? static_cast<std::size_t>(size) : 0;
        file.seekg(0);
        in = &file;
    }

    csv_reader reader(*in);
    std::string_view header;
    if (!reader.next(header)) {
        err << "kestrel-eirp: '" << options.file << "' is empty: a header row is needed\n";
        return 2;
    }
    if (header.substr(0, 3) == "\xEF\xBB\xBF") {
        header.remove_prefix(3); // a byte-order mark, as some spreadsheets write
    }
    layout l;
    l.delimiter = options.delimiter.value_or(
        count_unquoted(header, ';') > count_unquoted(header, ',') ? ';' : ',');
    l.terminator = reader.crlf() ? "\r\n" : "\n";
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
                    return 2;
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
            << l.delimiter << "')\n";
        return 2;
    }
    if (!take_eirp_column(l, err)) {
        return 2;
    }
    l.solve_h = options.solve_h;
    l.summarize = !options.site_summary_path.empty();
    if ((l.solve_h || l.summarize) && l.eirp == absent) {
        err << "kestrel-eirp: " << (l.solve_h ? "--solve h" : "--site-summary")
            << " needs the installation's EIRP: a column eirp, eirp_dbm or eirp_dbw\n";
        return 2;
    }
    std::ofstream summary_file;
    site_summary summary;
    if (l.summarize &&
        !open_site_summary(options.site_summary_path, options.file, summary_file, err)) {
        return 2;
    }

    out << header << added_columns(l) << l.terminator;

    // Rows are gathered in batches, worked on by `jobs` workers, and written in order.
    const unsigned jobs = options.jobs > 0 ? options.jobs : 1;
    std::vector<row_processor> workers(jobs, row_processor(l));
    std::vector<std::string> outputs(jobs);
    std::vector<std::size_t> failures(jobs);
    std::string batch_text;
    std::vector<std::size_t> ends;
    constexpr std::size_t batch_rows = 16384;
    std::size_t rows = 0;
    std::size_t failed = 0;
    progress_bar bar(err, options.progress, total_bytes);

    const auto flush = [&] {
        const std::size_t n = ends.size();
        if (n == 0) { // one job: only what it wrote is left
            out << outputs[0];
            outputs[0].clear();
            return;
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
                                        false, outputs[w])) {
                    ++failures[w];
                }
            }
        };
        if (jobs == 1 || n < 2 * jobs) {
            for (unsigned w = 0; w < jobs; ++w) {
                work(w);
            }
        } else {
            std::vector<std::thread> threads;
            for (unsigned w = 1; w < jobs; ++w) {
                threads.emplace_back(work, w);
            }
            work(0);
            for (auto& t : threads) {
                t.join();
            }
        }
        for (unsigned w = 0; w < jobs; ++w) {
            out << outputs[w];
            outputs[w].clear();
            failed += failures[w];
            workers[w].hand_over_sites(summary);
        }
        rows += n;
        batch_text.clear();
        ends.clear();
        bar.update(rows, reader.bytes_read());
    };

    std::string_view record;
    while (reader.next(record)) {
        if (reader.unterminated()) {
            // Whatever came before stands; this last record is reported, not guessed at.
            flush();
            std::string row;
            workers[0].unterminated(record, row);
            workers[0].hand_over_sites(summary);
            out << row;
            ++failed;
            ++rows;
            break;
        }
        if (trim(record).empty()) {
            continue; // blank lines carry nothing
        }
        if (jobs == 1) {
            // One worker: straight from the reader's buffer, no batch to gather.
            if (!workers[0].process(record, !reader.has_quotes(), outputs[0])) {
                ++failed;
            }
            workers[0].hand_over_sites(summary);
            if (++rows % batch_rows == 0) {
                out << outputs[0];
                outputs[0].clear();
                bar.update(rows, reader.bytes_read());
            }
            continue;
        }
        batch_text.append(record);
        ends.push_back(batch_text.size());
        if (ends.size() == batch_rows) {
            flush();
        }
    }
    flush();
    bar.update(rows, reader.bytes_read(), true);
    out.flush();
    if (reader.too_long()) {
        err << "kestrel-eirp: a record is longer than " << (csv_reader::max_record >> 20U)
            << " MiB; the run stopped after " << rows << " rows\n";
        if (l.summarize) {
            discard_site_summary(options.site_summary_path, summary_file, err);
        }
        return 2;
    }
    if (in->bad()) {
        err << "kestrel-eirp: reading '" << options.file << "' failed after " << rows << " rows\n";
        if (l.summarize) {
            discard_site_summary(options.site_summary_path, summary_file, err);
        }
        return 2;
    }
    if (l.summarize && !write_site_summary(summary, options.site_summary_path, summary_file,
                                           l.delimiter, l.terminator, err)) {
        return 2;
    }
    return failed > 0 ? 1 : 0;
}

} // namespace kestrel::cli
