// The data rows of a batch: cut into small chunks that a pool of workers, started once per
// run, pulls from a queue, and written in input order by a writer thread of their own, which
// adds the chunks' sites, folded by the workers, to the summary in the same order. The
// reading thread only reads, so that reading, working and writing overlap. A run that makes
// site records writes on the reading thread, which also reports them.
#pragma once

#include "batch_header.hpp"
#include "batch_row.hpp"
#include "progress_bar.hpp"
#include "site_records.hpp"
#include "site_summary.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrel::cli {

class row_pipeline {
public:
    // `jobs` workers (at least 1); `record_run`: the run makes records, whose job is
    // `records` (none when no row gets one), and `sites` its site records (none without).
    // The streams, the summary, the site records and the bar must outlive the pipeline.
    row_pipeline(const layout& l, bool record_run, const record_job* records, unsigned jobs,
                 std::ostream& out, std::ostream& err, site_summary& summary, progress_bar& bar,
                 site_records* sites = nullptr);
    // Waits for the chunks the workers hold, drops what is not written and stops them.
    ~row_pipeline();
    row_pipeline(const row_pipeline&) = delete;
    row_pipeline& operator=(const row_pipeline&) = delete;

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
    // After flush().
    [[nodiscard]] std::size_t failed() const { return failed_ + writer_failed_rows_; }

private:
    // Rows in a row of the input, and what working them gave. Each chunk is allocated on
    // its own and its buffers are its own, so that no two workers write to one cache line.
    struct alignas(64) chunk {
        std::string text;                 // the rows, one after another
        std::vector<std::size_t> ends;    // where each row ends in text
        std::vector<unsigned char> plain; // the row has no quote
        std::size_t first_row = 0;        // rows of the input before the chunk's first
        std::size_t consumed = 0;         // input bytes read up to the chunk's end
        std::string out;
        site_partials sites;                    // the chunk's rows folded per site
        std::vector<site_record_job> site_jobs; // of sites completed before the chunk
        std::size_t failed = 0;
        std::exception_ptr thrown;
        bool done = false; // under mutex_
    };
    // A worker's scratch, on cache lines of its own.
    struct alignas(64) worker_slot {
        explicit worker_slot(const row_processor& p) : processor(p) {}
        row_processor processor;
    };

    bool write_out(std::string& text);
    // A stretch's contributions to their sites, in row order, leaving `rows` empty.
    void take_sites(site_partials& rows);
    void start_workers(unsigned wanted, std::ostream& err);
    void stop_workers();
    void stop_writer();
    void worker_loop(row_processor& processor);
    void writer_loop();
    void work(row_processor& processor, chunk& c) const;
    bool submit();
    // On the reading thread, without a writer: writes the chunks done at the front of the
    // queue; waits for the front one while `all`, or while the queue is full. False when
    // writing failed.
    bool write_chunks(bool all);
    // Every chunk handed over written, by the writer or here; false when writing failed. A
    // chunk's exception comes out here, on the reading thread.
    bool wait_written();
    // Under mutex_: what the writer left for the reading thread, false when writing failed.
    bool writer_went_well(std::unique_lock<std::mutex>& lock);
    bool write_chunk(chunk& c);
    static void reset(chunk& c);

    std::ostream& out_;
    site_summary& summary_;
    site_records* sites_;
    site_partials one_sites_; // the reading thread's rows, for --jobs 1 and the last record
    progress_bar& bar_;
    unsigned jobs_;
    std::size_t rows_per_chunk_;
    std::size_t window_ = 0; // chunks in flight at most: the reorder queue's bound
    row_processor one_;      // the reading thread's own, for --jobs 1 and the last record
    std::string one_out_;
    std::deque<worker_slot> slots_;
    std::vector<std::thread> threads_;
    std::thread writer_;             // with the workers, in a run without site records
    std::unique_ptr<chunk> current_; // being gathered, by the reading thread
    std::mutex mutex_;
    std::condition_variable work_ready_;    // for the workers
    std::condition_variable chunk_done_;    // for whoever writes
    std::condition_variable chunk_written_; // for the reading thread
    // Under mutex_ from here on.
    std::deque<std::unique_ptr<chunk>> in_flight_; // in input order, until written
    std::vector<std::unique_ptr<chunk>> spare_;    // written, kept for their buffers
    std::deque<chunk*> queue_;                     // not yet taken by a worker
    bool stopping_ = false;                        // the workers stop
    bool writer_stopping_ = false;
    bool write_failed_ = false; // by the writer: the workers take no more chunks
    std::exception_ptr thrown_; // by a chunk's work, for the reading thread
    std::size_t written_ = 0;   // rows, and the input bytes they came from
    std::size_t written_consumed_ = 0;
    std::size_t writer_failed_rows_ = 0;
    // The reading thread's; the writer's failed rows join them when all is written.
    std::size_t rows_ = 0;
    std::size_t failed_ = 0;
};

} // namespace kestrel::cli
