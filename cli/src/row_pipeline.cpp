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
// Read ahead far enough that the workers keep busy through the few milliseconds the reading
// thread may wait for a core on a busy machine: with four chunks a worker, two jobs on two
// shared cores ran hardly faster than one.
constexpr std::size_t chunks_per_worker = 16;
constexpr std::size_t fewest_chunks = 32;
constexpr std::size_t most_chunks = 128;
// The single-job path writes in pieces of this size or this many rows, and adds its rows'
// sites to the summary every site_rows rows, so that their parts stay in the cache.
constexpr std::size_t one_job_rows = 16384;
constexpr std::size_t site_rows = 512;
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
    stop_writer();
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
    // Site records are reported on the thread that writes, beside the reading thread's
    // messages on the same stream: that run writes on the reading thread.
    if (!threads_.empty() && sites_ == nullptr) {
        try {
            writer_ = std::thread(&row_pipeline::writer_loop, this);
        } catch (const std::exception&) {
            // The reading thread writes the chunks itself.
        }
    }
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

void row_pipeline::stop_writer() {
    if (!writer_.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        writer_stopping_ = true;
    }
    chunk_done_.notify_all();
    writer_.join();
}

void row_pipeline::worker_loop(row_processor& processor) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || write_failed_ || !queue_.empty(); });
        // After a failed write no further row is worked, and so no further record made.
        if (stopping_ || write_failed_) {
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

void row_pipeline::writer_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        chunk_done_.wait(lock, [this] {
            return writer_stopping_ || (!in_flight_.empty() && in_flight_.front()->done);
        });
        if (writer_stopping_) {
            return;
        }
        chunk& c = *in_flight_.front();
        lock.unlock();
        bool written = false;
        std::exception_ptr thrown;
        try {
            written = write_chunk(c);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        writer_failed_rows_ += c.failed;
        written_ += c.ends.size();
        written_consumed_ = c.consumed;
        reset(c);
        spare_.push_back(std::move(in_flight_.front()));
        in_flight_.pop_front();
        if (!written || thrown) {
            // A failed write ends the run: nothing after it is worked or written.
            write_failed_ = true;
            thrown_ = thrown;
            work_ready_.notify_all();
            chunk_written_.notify_all();
            return;
        }
        chunk_written_.notify_all();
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

void row_pipeline::take_sites(site_partials& rows) {
    summary_.add(rows);
    if (sites_ != nullptr) {
        sites_->take(rows.lines());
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
    ++rows_;
    const bool write = rows_ % rows_per_chunk_ == 0 || one_out_.size() >= output_bytes;
    if (write || rows_ % site_rows == 0) {
        // A stretch's sites at a time, as the workers' chunks.
        one_.hand_over_sites(one_sites_);
        take_sites(one_sites_);
    }
    if (write) {
        if (!write_out(one_out_)) {
            return false;
        }
        bar_.update(rows_, consumed);
    }
    return true;
}

bool row_pipeline::submit() {
    if (!writer_.joinable()) {
        std::unique_ptr<chunk> next;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                next = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!next) {
            next = std::make_unique<chunk>();
        }
        next->first_row = rows_;
        chunk* c = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            c = in_flight_.emplace_back(std::exchange(current_, std::move(next))).get();
            if (!threads_.empty()) {
                queue_.push_back(c);
            }
        }
        if (threads_.empty()) {
            work(one_, *c); // no worker could start
            c->done = true;
        } else {
            work_ready_.notify_one();
        }
        return write_chunks(false);
    }
    std::unique_ptr<chunk> next;
    std::size_t written = 0;
    std::size_t consumed = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The reorder queue's bound: the writer is that far behind at most.
        chunk_written_.wait(lock, [this] { return in_flight_.size() < window_ || write_failed_; });
        if (!writer_went_well(lock)) {
            return false;
        }
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
        queue_.push_back(current_.get());
        in_flight_.push_back(std::move(current_));
        written = written_;
        consumed = written_consumed_;
    }
    work_ready_.notify_one();
    current_ = next ? std::move(next) : std::make_unique<chunk>();
    current_->first_row = rows_;
    bar_.update(written, consumed);
    return true;
}

bool row_pipeline::write_chunks(bool all) {
    for (;;) {
        chunk* c = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (in_flight_.empty()) {
                return true;
            }
            c = in_flight_.front().get();
            if (!c->done) {
                if (!all && in_flight_.size() < window_) {
                    return true;
                }
                chunk_done_.wait(lock, [c] { return c->done; });
            }
        }
        // Only this thread takes chunks off the front, so c stays there meanwhile.
        const bool written = write_chunk(*c);
        failed_ += c->failed;
        written_ += c->ends.size();
        bar_.update(written_, c->consumed);
        const std::lock_guard<std::mutex> lock(mutex_);
        reset(*c);
        spare_.push_back(std::move(in_flight_.front()));
        in_flight_.pop_front();
        if (!written) {
            return false;
        }
    }
}

bool row_pipeline::writer_went_well(std::unique_lock<std::mutex>& lock) {
    if (thrown_) {
        const std::exception_ptr thrown = std::exchange(thrown_, nullptr);
        lock.unlock();
        std::rethrow_exception(thrown);
    }
    return !write_failed_;
}

bool row_pipeline::wait_written() {
    if (!writer_.joinable()) {
        return write_chunks(true);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    chunk_written_.wait(lock, [this] { return in_flight_.empty() || write_failed_; });
    return writer_went_well(lock);
}

void row_pipeline::reset(chunk& c) {
    c.text.clear();
    c.ends.clear();
    c.plain.clear();
    c.done = false; // no worker holds it: it left the queue before it was done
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
    return write_out(c.out);
}

bool row_pipeline::add_unterminated(std::string_view record, std::size_t quote_line,
                                    std::size_t consumed) {
    if (!flush(consumed)) {
        return false;
    }
    one_.unterminated(record, quote_line, one_out_, rows_ + 1);
    ++failed_;
    ++rows_;
    return true;
}

bool row_pipeline::flush(std::size_t consumed) {
    if (jobs_ > 1) {
        if (!current_->ends.empty() && !submit()) {
            return false;
        }
        if (!wait_written()) {
            return false;
        }
        // Writing the last chunks completes sites, whose records go with one more.
        while (!current_->site_jobs.empty()) {
            if (!submit() || !wait_written()) {
                return false;
            }
        }
        bar_.update(rows_, consumed);
    }
    // One job, or the last record: what the reader wrote.
    one_.hand_over_sites(one_sites_);
    take_sites(one_sites_);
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
    if (jobs_ > 1 && !wait_written()) {
        return;
    }
    write_out(one_out_);
}

} // namespace kestrel::cli
