// The data rows of a batch: gathered in batches, worked on by the run's workers, and written
// in input order, with the sites handed to the summary in the same order.
#pragma once

#include "batch_header.hpp"
#include "batch_row.hpp"
#include "ordered_runner.hpp"
#include "progress_bar.hpp"
#include "site_summary.hpp"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

class row_pipeline {
public:
    // `jobs` workers (at least 1); `record_run`: the run makes records, whose job is
    // `records` (none when no row gets one). The streams, the summary and the bar must
    // outlive the pipeline.
    row_pipeline(const layout& l, bool record_run, const record_job* records, unsigned jobs,
                 std::ostream& out, std::ostream& err, site_summary& summary, progress_bar& bar);

    // Takes one data row; `consumed`: the bytes of the input read up to its end. False when
    // writing the output failed, which ends the run.
    bool add(std::string_view record, bool plain, std::size_t consumed);

    // A last record whose quoted field never closes: the rows before it worked and written,
    // then it is reported as a failed row. False when writing failed.
    bool add_unterminated(std::string_view record, std::size_t quote_line, std::size_t consumed);

    // Works every row gathered and writes all that is done. False when writing failed.
    bool flush(std::size_t consumed);

    // Writes what is worked but not yet written, for a run that stops.
    void write_done();

    [[nodiscard]] std::size_t rows() const { return rows_; }
    [[nodiscard]] std::size_t failed() const { return failed_; }

private:
    bool write_out(std::string& text);
    void work(unsigned chunk, std::size_t first, std::size_t last);

    std::ostream& out_;
    site_summary& summary_;
    progress_bar& bar_;
    unsigned jobs_;
    std::size_t rows_per_batch_;
    std::vector<row_processor> workers_;
    std::vector<std::string> outputs_;
    std::vector<std::size_t> failures_;
    ordered_runner runner_;
    std::string batch_text_;        // the gathered rows, one after another
    std::vector<std::size_t> ends_; // where each gathered row ends in batch_text_
    std::size_t rows_ = 0;
    std::size_t failed_ = 0;
};

} // namespace kestrel::cli
