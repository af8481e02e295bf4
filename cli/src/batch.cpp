#include "batch.hpp"

#include "batch_header.hpp"
#include "batch_input.hpp"
#include "batch_records.hpp"
#include "csv.hpp"
#include "progress_bar.hpp"
#include "row_pipeline.hpp"
#include "site_summary.hpp"

#include <fstream>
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

// Every data row through `rows`, to the end of the input; false when the run stops early.
bool read_rows(csv_reader& reader, char delimiter, row_pipeline& rows, const batch_records& records,
               const std::string& name, std::ostream& err) {
    std::string_view record;
    while (reader.next(record)) {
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
    // Records need every name before the first is written, so the input is read twice.
    batch_records records;
    std::streambuf* source = input.source;
    if (!options.records_dir.empty()) {
        source = prepare_records(records, input, options, err);
        if (source == nullptr) {
            return 2;
        }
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

    progress_bar bar(err, options.progress, input.regular_size);
    row_pipeline rows(l, !options.records_dir.empty(), records.work(), options.jobs, out, err,
                      summary, bar);
    if (!read_rows(reader, l.delimiter, rows, records, name, err) ||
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
    if (l.summarize && !write_site_summary(summary, options.site_summary_path, summary_file,
                                           l.delimiter, l.terminator, err)) {
        return 2;
    }
    if (rows.failed() > 0) {
        err << "kestrel-eirp: " << rows.failed() << " of " << count_of(rows.rows(), "row")
            << " failed; see the error column\n";
        return 1;
    }
    return 0;
}

} // namespace kestrel::cli
