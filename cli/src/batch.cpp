#include "batch.hpp"

#include "batch_header.hpp"
#include "batch_input.hpp"
#include "batch_records.hpp"
#include "csv.hpp"
#include "progress_bar.hpp"
#include "row_pipeline.hpp"
#include "site_records.hpp"
#include "site_summary.hpp"
#include "text_encoding.hpp"

#include <optional>
#include <ostream>
#include <string>

namespace kestrel::cli {
namespace {

// The rows of a record run must be those of its first reading; false, with the reason on
// `err`, when a row was seen to differ.
bool still_the_same(const batch_records& records, const std::string& name, std::ostream& err) {
    if (!records.changed.load()) {
        return true;
    }
    err << "kestrel-eirp: " << name
        << " changed after it was first read: the run stopped, the rows written so far stand\n";
    return false;
}

// One note on the first line that is not UTF-8, which a file saved as Windows-1252 has
// wherever a name holds an accent: its names would come out with replacement characters.
class utf8_watch {
public:
    utf8_watch(const std::string& name, bool decoded) : name_(name), done_(decoded) {}

    void look(std::string_view record, std::size_t line, std::ostream& err) {
        if (done_ || !first_invalid_utf8(record)) {
            return;
        }
        done_ = true;
        err << "kestrel-eirp: note: " << name_ << ", line " << line
            << " is not valid UTF-8: if the file was saved as Windows-1252 (\"ANSI\"), give "
               "--encoding windows-1252\n";
    }

private:
    const std::string& name_;
    bool done_;
};

// Every data row through `rows`, to the end of the input; false when the run stops early.
bool read_rows(csv_reader& reader, char delimiter, row_pipeline& rows, const batch_records& records,
               utf8_watch& watch, const std::string& name, std::ostream& err) {
    std::string_view record;
    while (reader.next(record)) {
        watch.look(record, reader.line(), err);
        if (reader.unterminated()) {
            // Whatever came before stands; this last record is reported, not guessed at.
            return rows.add_unterminated(record, reader.quote_line(), reader.bytes_consumed());
        }
        if (is_blank(record, delimiter)) {
            continue; // blank lines carry nothing
        }
        if (!rows.add(record, !reader.has_quotes(), reader.bytes_consumed())) {
            return false;
        }
        if (!still_the_same(records, name, err)) {
            rows.write_done();
            return false;
        }
    }
    return true;
}

} // namespace

int run_batch(const batch_options& options, std::istream& standard_input, std::ostream& out,
              std::ostream& err) {
    batch_input input;
    if (!open_batch_input(options, standard_input, input, err)) {
        return 2;
    }
    const std::string& name = input.name;
    const bool summarize = !options.site_summary_path.empty();
    if (summarize && !check_site_summary_path(options.site_summary_path, options.file, err)) {
        return 2;
    }
    // Records need every name before the first is written, so the input is read twice.
    batch_records records;
    std::streambuf* source = input.source;
    if (!options.records_dir.empty()) {
        source = prepare_records(records, input, options, err);
        if (source == nullptr) {
            return 2;
        }
    }
    std::optional<windows_1252_inbuf> decoded;
    if (options.windows_1252) {
        source = &decoded.emplace(*source);
    }

    csv_reader reader(*source);
    std::string_view raw_header;
    std::optional<layout> header = read_header(reader, options, name, raw_header, err);
    if (!header) {
        return 2;
    }
    // What was decoded is written as UTF-8 with its mark, so that a spreadsheet reopens it
    // in the same encoding.
    const bool add_bom = options.windows_1252 && !header->bom;
    header->bom = header->bom || options.windows_1252;
    const layout& l = *header;
    site_summary summary;
    // A run that stops part-way writes no summary: what is at its path stays as it was.
    const auto stop = [&] {
        if (summarize) {
            err << "kestrel-eirp: no site summary written: the run stopped before the end\n";
        }
        return 2;
    };

    // The header as it came, byte-order mark and all, so that spreadsheets reopen the
    // output in the same encoding. A failed write ends the run at once; the caller, who owns
    // the stream, names the reason.
    if (!(out << (add_bom ? "\xEF\xBB\xBF" : "") << raw_header << added_columns(l)
              << l.terminator)) {
        return stop();
    }

    utf8_watch watch(name, options.windows_1252);
    watch.look(raw_header, 1, err);
    progress_bar bar(err, options.progress, input.regular_size);
    std::optional<site_records> sites;
    if (summarize && records.work() != nullptr && records.work()->site_records) {
        sites.emplace(*records.work(), l, err);
    }
    row_pipeline rows(l, !options.records_dir.empty(), records.work(), options.jobs, out, err,
                      summary, bar, sites ? &*sites : nullptr);
    if (!read_rows(reader, l.delimiter, rows, records, watch, name, err) ||
        !rows.flush(reader.bytes_consumed()) || !out.flush()) {
        return stop();
    }
    bar.update(rows.rows(), reader.bytes_consumed(), true);
    if (!still_the_same(records, name, err)) {
        return stop();
    }
    if (const auto problem =
            reading_problem(reader, name, input.regular, input.regular_size, rows.rows())) {
        err << "kestrel-eirp: " << *problem << '\n';
        return stop();
    }
    if (sites) {
        sites->finish(summary);
    }
    if (summarize && !write_site_summary(summary, options.site_summary_path,
                                         {l.delimiter, l.terminator, l.decimal_mark, l.bom},
                                         options.jobs, err)) {
        return 2;
    }
    int status = 0;
    if (rows.failed() > 0) {
        err << "kestrel-eirp: " << rows.failed() << " of " << count_of(rows.rows(), "row")
            << " failed; see the error column\n";
        status = 1;
    }
    // As a row whose record was not written fails, so does the run.
    if (sites && sites->failed() > 0) {
        err << "kestrel-eirp: " << count_of(sites->failed(), "site record")
            << " not written; see the site summary's notes\n";
        status = 1;
    }
    return status;
}

} // namespace kestrel::cli
