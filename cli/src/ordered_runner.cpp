#include "ordered_runner.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace kestrel::cli {

ordered_runner::ordered_runner(unsigned chunks, shortage_note on_shortage)
    : chunks_(std::max(chunks, 1U)), thread_limit_(chunks_), on_shortage_(std::move(on_shortage)),
      thrown_(chunks_) {}

void ordered_runner::run(std::size_t count, const chunk_work& work) {
    const auto chunk = [&](unsigned c) { work(c, count * c / chunks_, count * (c + 1) / chunks_); };
    // With fewer than two items a chunk, threads cost more than they save.
    if (chunks_ == 1 || count < 2 * std::size_t{chunks_}) {
        for (unsigned c = 0; c < chunks_; ++c) {
            chunk(c);
        }
        return;
    }
    // Each thread takes the next chunk until none is left, so that every chunk is done, and
    // the result is the same, however many threads could start.
    std::atomic<unsigned> next{0};
    const auto take_chunks = [&] {
        for (unsigned c = next++; c < chunks_; c = next++) {
            try {
                chunk(c);
            } catch (...) {
                thrown_[c] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(thread_limit_ - 1);
    for (unsigned t = 1; t < thread_limit_; ++t) {
        try {
            threads.emplace_back(take_chunks);
        } catch (const std::system_error&) {
            if (on_shortage_) {
                on_shortage_(t, chunks_);
            }
            thread_limit_ = t;
        }
    }
    take_chunks();
    for (std::thread& t : threads) {
        t.join();
    }
    std::exception_ptr first;
    for (std::exception_ptr& e : thrown_) {
        if (e && !first) {
            first = e;
        }
        e = nullptr; // a later run starts clean
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

} // namespace kestrel::cli
