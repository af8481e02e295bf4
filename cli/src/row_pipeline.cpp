#include "row_pipeline.hpp"

#include <algorithm>
#include <ostream>

namespace kestrel::cli {
namespace {

// Input text held per batch of rows: a bound by bytes as well as by rows keeps memory flat
// whatever the width of the rows.
constexpr std::size_t batch_rows = 16384;
constexpr std::size_t batch_bytes = 4U << 20U;
constexpr std::size_t output_bytes = 1U << 20U;
// With records, each row takes milliseconds: rows go out soon after their records, so that
// the output and the progress bar follow.
constexpr std::size_t record_batch_rows_per_job = 8;

} // namespace

row_pipeline::row_pipeline(const layout& l, bool record_run, const record_job* records,
                           unsigned jobs, std::ostream& out, std::ostream& err,
                           site_summary& summary, progress_bar& bar)
    : out_(out), summary_(summary), bar_(bar), jobs_(std::max(jobs, 1U)),
      rows_per_batch_(record_run ? record_batch_rows_per_job * jobs_ : batch_rows),
      workers_(jobs_, row_processor(l, records)), outputs_(jobs_), failures_(jobs_),
      runner_(jobs_, [&err](unsigned started, unsigned wanted) {
          err << "kestrel-eirp: note: only " << started << " of " << wanted
              << " threads could start; the rows are shared among those\n";
      }) {}

bool row_pipeline::write_out(std::string& text) {
    out_ << text;
    text.clear();
    return static_cast<bool>(out_);
}

bool row_pipeline::add(std::string_view record, bool plain, std::size_t consumed) {
    if (jobs_ > 1) {
        batch_text_.append(record);
        ends_.push_back(batch_text_.size());
        return (ends_.size() < rows_per_batch_ && batch_text_.size() < batch_bytes) ||
               flush(consumed);
    }
    // One worker: straight from the reader's buffer, no batch to gather.
    if (!workers_[0].process(record, plain, outputs_[0], rows_ + 1)) {
        ++failed_;
    }
    workers_[0].hand_over_sites(summary_);
    if (++rows_ % rows_per_batch_ == 0 || outputs_[0].size() >= output_bytes) {
        if (!write_out(outputs_[0])) {
            return false;
        }
        bar_.update(rows_, consumed);
    }
    return true;
}

bool row_pipeline::add_unterminated(std::string_view record, std::size_t quote_line,
                                    std::size_t consumed) {
    if (!flush(consumed)) {
        return false;
    }
    workers_[0].unterminated(record, quote_line, outputs_[0]);
    workers_[0].hand_over_sites(summary_);
    ++failed_;
    ++rows_;
    return true;
}

void row_pipeline::work(unsigned chunk, std::size_t first, std::size_t last) {
    outputs_[chunk].clear();
    failures_[chunk] = 0;
    const std::string_view text = batch_text_;
    for (std::size_t r = first; r < last; ++r) {
        const std::size_t begin = r == 0 ? 0 : ends_[r - 1];
        if (!workers_[chunk].process(text.substr(begin, ends_[r] - begin), false, outputs_[chunk],
                                     rows_ + r + 1)) {
            ++failures_[chunk];
        }
    }
}

bool row_pipeline::flush(std::size_t consumed) {
    const std::size_t n = ends_.size();
    if (n == 0) {
        return write_out(outputs_[0]); // one job: only what it wrote is left
    }
    runner_.run(n, [this](unsigned chunk, std::size_t first, std::size_t last) {
        work(chunk, first, last);
    });
    bool written = true;
    for (unsigned w = 0; w < jobs_ && written; ++w) {
        written = write_out(outputs_[w]);
        failed_ += failures_[w];
        workers_[w].hand_over_sites(summary_);
    }
    rows_ += n;
    batch_text_.clear();
    ends_.clear();
    bar_.update(rows_, consumed);
    return written;
}

void row_pipeline::write_done() {
    write_out(outputs_[0]);
}

} // namespace kestrel::cli
