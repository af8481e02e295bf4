#include "row_pipeline.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <ostream>
#include <utility>

namespace kestrel::cli {
namespace {

// Chunks small enough that the workers share the load evenly and the writer is never far
// behind, large enough that taking one costs nothing against its rows. Bounded by bytes as
// well as by rows, and so is the queue, which keeps memory flat whatever the rows' width.
constexpr std::size_t chunk_rows = 512;
constexpr std::size_t chunk_bytes = 128U << 10U;
constexpr std::size_t chunks_per_worker = 4;
constexpr std::size_t fewest_chunks = 8;
constexpr std::size_t most_chunks = 64;
// The single-job path writes in pieces of this size or this many rows.
constexpr std::size_t one_job_rows = 16384;
constexpr std::size_t output_bytes = 1U << 20U;
// With records, each row takes milliseconds: rows go out soon after their records, so that
// the output and the progress bar follow.
constexpr std::size_t record_chunk_rows = 2;
constexpr std::size_t one_job_record_rows = 8;

std::size_t rows_per_chunk(bool record_run, unsigned jobs) {
    if (record_run) {
        return jobs > 1 ? record_chunk_rows : one_job_record_rows;
    }
    return jobs > 1 ? chunk_rows : one_job_rows;
}

} // namespace

row_pipeline::row_pipeline(const layout& l, bool record_run, const record_job* records,
                           unsigned jobs, std::ostream& out, std::ostream& err,
                           site_summary& summary, progress_bar& bar, site_records* sites)
    : out_(out), summary_(summary), sites_(sites), bar_(bar), jobs_(std::max(jobs, 1U)),
      rows_per_chunk_(rows_per_chunk(record_run, jobs_)), one_(l, records) {
    if (jobs_ > 1) {
        start_workers(jobs_, err);
        current_ = std::make_unique<chunk>();
    }
}

row_pipeline::~row_pipeline() {
    stop_workers();
}

void row_pipeline::start_workers(unsigned wanted, std::ostream& err) {
    const auto start = [this](unsigned count) {
        threads_.reserve(count);
        for (unsigned t = 0; t < count; ++t) {
            try {
                row_processor& p =
                    t < slots_.size() ? slots_[t].processor : slots_.emplace_back(one_).processor;
                threads_.emplace_back(&row_pipeline::worker_loop, this, std::ref(p));
            } catch (const std::exception&) {
                return false; // no room for another stack or its scratch
            }
        }
        return true;
    };
    if (!start(wanted)) {
        // At the limit of its memory, the run would have no room left for the rows: half
        // of those that started go on, and the reading thread works the chunks itself when
        // none could start.
        const auto kept = static_cast<unsigned>(threads_.size() / 2);
#ifdef __GLIBC__
        // Each thread's own heap would reserve tens of megabytes more: they share a few.
        // Set before any worker has touched the heap, which is when the limit is read.
        mallopt(M_ARENA_MAX, 2);
#endif
        stop_workers();
        start(kept);
        err << "kestrel-eirp: note: only " << std::max<std::size_t>(threads_.size(), 1) << " of "
            << wanted << " threads could start; the rows are shared among those\n";
    }
    window_ = std::clamp(chunks_per_worker * threads_.size(), fewest_chunks, most_chunks);
}

void row_pipeline::stop_workers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
}

void row_pipeline::worker_loop(row_processor& processor) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        chunk* c = queue_.front();
        queue_.pop_front();
        lock.unlock();
        work(processor, *c);
        lock.lock();
        c->done = true;
        chunk_done_.notify_one();
    }
}

void row_pipeline::work(row_processor& processor, chunk& c) const {
    c.out.clear();
    c.sites.clear();
    c.failed = 0;
    try {
        const std::string_view text = c.text;
        std::size_t begin = 0;
        for (std::size_t r = 0; r < c.ends.size(); ++r) {
            if (!processor.process(text.substr(begin, c.ends[r] - begin), c.plain[r] != 0, c.out,
                                   c.first_row + r + 1)) {
                ++c.failed;
            }
            begin = c.ends[r];
        }
        processor.hand_over_sites(c.sites);
        for (site_record_job& job : c.site_jobs) {
            sites_->write(job);
        }
    } catch (...) {
        c.thrown = std::current_exception();
        processor.forget_sites();
    }
}

// Site records follow the rows that complete their sites, and only once those reached the
// output: a failed write makes no further record. With workers, each goes with the next
// chunk, painted beside its rows and reported when it is written, in order.
bool row_pipeline::write_out(std::string& text) {
    out_ << text;
    text.clear();
    if (!out_) {
        return false;
    }
    if (sites_ != nullptr && sites_->ready()) {
        if (!out_.flush()) {
            return false;
        }
        std::vector<site_record_job> jobs = sites_->take_ready(summary_);
        if (jobs_ > 1) {
            std::move(jobs.begin(), jobs.end(), std::back_inserter(current_->site_jobs));
        } else {
            for (site_record_job& job : jobs) {
                sites_->write(job);
                sites_->report(job, summary_);
            }
        }
    }
    return true;
}

void row_pipeline::take_sites(std::vector<site_row>& rows) {
    for (site_row& row : rows) {
        summary_.add(row);
        if (sites_ != nullptr) {
            sites_->take(row);
        }
    }
    rows.clear();
}

bool row_pipeline::add(std::string_view record, bool plain, std::size_t consumed) {
    if (jobs_ > 1) {
        chunk& c = *current_;
        c.text.append(record);
        c.ends.push_back(c.text.size());
        c.plain.push_back(plain ? 1 : 0);
        c.consumed = consumed;
        ++rows_;
        return (c.ends.size() < rows_per_chunk_ && c.text.size() < chunk_bytes) || submit();
    }
    // One worker: straight from the reader's buffer, no chunk to gather.
    if (!one_.process(record, plain, one_out_, rows_ + 1)) {
        ++failed_;
    }
    one_.hand_over_sites(one_sites_);
    take_sites(one_sites_);
    if (++rows_ % rows_per_chunk_ == 0 || one_out_.size() >= output_bytes) {
        if (!write_out(one_out_)) {
            return false;
        }
        bar_.update(rows_, consumed);
    }
    return true;
}

bool row_pipeline::submit() {
    std::unique_ptr<chunk> next;
    if (spare_.empty()) {
        next = std::make_unique<chunk>();
    } else {
        next = std::move(spare_.back());
        spare_.pop_back();
    }
    next->first_row = rows_;
    chunk* c = in_flight_.emplace_back(std::exchange(current_, std::move(next))).get();
    if (threads_.empty()) {
        work(one_, *c); // no worker could start
        c->done = true;
    } else {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(c);
        }
        work_ready_.notify_one();
    }
    return write_chunks(false);
}

bool row_pipeline::write_chunks(bool all) {
    while (!in_flight_.empty()) {
        chunk& c = *in_flight_.front();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!c.done) {
                if (!all && in_flight_.size() < window_) {
                    return true;
                }
                chunk_done_.wait(lock, [&c] { return c.done; });
            }
        }
        std::unique_ptr<chunk> taken = std::move(in_flight_.front());
        in_flight_.pop_front();
        if (!write_chunk(c)) {
            return false;
        }
        c.text.clear();
        c.ends.clear();
        c.plain.clear();
        c.done = false; // no worker holds it: it left the queue before it was done
        spare_.push_back(std::move(taken));
    }
    return true;
}

bool row_pipeline::write_chunk(chunk& c) {
    if (c.thrown) {
        std::rethrow_exception(std::exchange(c.thrown, nullptr));
    }
    for (const site_record_job& job : c.site_jobs) {
        sites_->report(job, summary_);
    }
    c.site_jobs.clear();
    // The sums go in row order, whichever worker did the rows.
    take_sites(c.sites);
    failed_ += c.failed;
    written_ += c.ends.size();
    const bool written = write_out(c.out);
    bar_.update(written_, c.consumed);
    return written;
}

bool row_pipeline::add_unterminated(std::string_view record, std::size_t quote_line,
                                    std::size_t consumed) {
    if (!flush(consumed)) {
        return false;
    }
    one_.unterminated(record, quote_line, one_out_, rows_ + 1);
    one_.hand_over_sites(one_sites_);
    take_sites(one_sites_);
    ++failed_;
    ++rows_;
    return true;
}

bool row_pipeline::flush(std::size_t consumed) {
    if (jobs_ > 1) {
        if (!current_->ends.empty() && !submit()) {
            return false;
        }
        if (!write_chunks(true)) {
            return false;
        }
        // Writing the last chunks completes sites, whose records go with one more.
        while (!current_->site_jobs.empty()) {
            if (!submit() || !write_chunks(true)) {
                return false;
            }
        }
        bar_.update(rows_, consumed);
    }
    // One job, or the last record: what the reader wrote.
    if (!write_out(one_out_)) {
        return false;
    }
    if (jobs_ > 1) {
        for (site_record_job& job : current_->site_jobs) {
            sites_->write(job);
            sites_->report(job, summary_);
        }
        current_->site_jobs.clear();
    }
    return true;
}

void row_pipeline::write_done() {
    if (jobs_ > 1 && !write_chunks(true)) {
        return;
    }
    write_out(one_out_);
}

} // namespace kestrel::cli
