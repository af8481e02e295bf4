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
    // The rows of a record run must be those of its first reading.
    const auto still_the_same = [&] {
        if (!records.changed.load()) {
            return true;
        }
        err << "kestrel-eirp: " << name
            << " changed after it was first read: the run stopped, the rows written so far "
               "stand\n";
        return false;
    };

    // The header as it came, byte-order mark and all, so that spreadsheets reopen the
    // output in the same encoding. A failed write ends the run at once; the caller, who owns
    // the stream, names the reason.
    if (!(out << raw_header << added_columns(l) << l.terminator)) {
        return stop();
    }

    progress_bar bar(err, options.progress, input.regular_size);
    row_pipeline rows(l, records.work(), options.jobs, out, err, summary, bar);
    std::string_view record;
    while (reader.next(record)) {
        if (reader.unterminated()) {
            // Whatever came before stands; this last record is reported, not guessed at.
            if (!rows.add_unterminated(record, reader.quote_line(), reader.bytes_consumed())) {
                return stop();
            }
            break;
        }
        if (is_blank(record, l.delimiter)) {
            continue; // blank lines carry nothing
        }
        if (!rows.add(record, !reader.has_quotes(), reader.bytes_consumed())) {
            return stop();
        }
        if (!still_the_same()) {
            rows.write_done();
            return stop();
        }
    }
    if (!rows.flush(reader.bytes_consumed()) || !out.flush()) {
        return stop();
    }
    bar.update(rows.rows(), reader.bytes_consumed(), true);
    if (!still_the_same()) {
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
