/*
 * Tests that `ordered_runner` splits a number of items into one chunk per thread and calls the
 * given function with each chunk's number and its half-open range. The first test lets each chunk
 * fill a slot of its own and then joins the slots, which must give back the input order. The
 * second makes chunks throw and checks which exception comes out of `run`, and that the runner can
 * be used again.
 */
#include "ordered_runner.hpp"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::cli {
namespace {

struct runner_case {
    unsigned threads;
    std::size_t items;
};

void PrintTo(const runner_case& c, std::ostream* os) {
    *os << c.threads << " threads, " << c.items << " items";
}

class ordered_runner_order : public testing::TestWithParam<runner_case> {};

// Every item once, each chunk a contiguous run in order, and the chunks read in order give
// the items in order, however the threads were scheduled.
TEST_P(ordered_runner_order, slots_read_in_chunk_order_give_the_input_order) {
    const unsigned threads = GetParam().threads;
    const std::size_t items = GetParam().items;
    ordered_runner runner(threads);
    ASSERT_EQ(runner.chunks(), threads);
    // Each chunk writes only to its own slot, so no lock is needed. The counters are atomic
    // because a faulty split could give one item to two chunks.
    std::vector<std::vector<std::size_t>> slots(threads);
    std::vector<std::atomic<int>> seen(items);
    for (int round = 0; round < 3; ++round) { // the runner is reused, as a batch reuses it
        for (auto& slot : slots) {
            slot.clear();
        }
        for (auto& s : seen) {
            s = 0;
        }
        runner.run(items, [&](unsigned chunk, std::size_t first, std::size_t last) {
            // A failed ASSERT returns from the lambda only, so the run goes on and the checks
            // after it still follow.
            ASSERT_LT(chunk, threads);
            ASSERT_LE(first, last);
            for (std::size_t i = first; i < last; ++i) {
                ++seen[i];
                slots[chunk].push_back(i);
                // With a 64-bit `size_t` this holds for items 0, 97, 194 and so on, so the first
                // chunk is held up whenever it has an item.
                if ((i * 2654435761U) % 97 == 0) { // late chunks finish first now and then
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        });
        std::vector<std::size_t> all;
        for (const auto& slot : slots) {
            all.insert(all.end(), slot.begin(), slot.end());
        }
        // Must come before the loop, which indexes `all` up to `items`.
        ASSERT_EQ(all.size(), items);
        for (std::size_t i = 0; i < items; ++i) {
            ASSERT_EQ(all[i], i) << "round " << round;
            ASSERT_EQ(seen[i], 1) << "item " << i << ", round " << round;
        }
    }
}

// Covers no items, fewer items than threads, and counts at and just below a multiple of the
// threads, such as 13 and 14 for 7.
INSTANTIATE_TEST_SUITE_P(cli, ordered_runner_order,
                         testing::Values(runner_case{1, 0}, runner_case{1, 1000}, runner_case{2, 1},
                                         runner_case{2, 3}, runner_case{2, 4}, runner_case{2, 5000},
                                         runner_case{7, 13}, runner_case{7, 14},
                                         runner_case{7, 1001}, runner_case{16, 0},
                                         runner_case{16, 31}, runner_case{16, 32},
                                         runner_case{16, 100000}));

TEST(ordered_runner, an_exception_in_a_chunk_surfaces_after_all_have_run) {
    for (const unsigned threads : {1U, 2U, 7U, 16U}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ordered_runner runner(threads);
        const unsigned last_chunk = threads - 1;
        std::atomic<unsigned> done{0};
        const auto failing = [&](unsigned chunk, std::size_t, std::size_t) {
            // With 7 threads chunks 3 and 6 throw, and the lower one, 3, must be reported. With 1
            // or 2 threads both conditions name the same chunk.
            if (chunk == last_chunk || chunk == threads / 2) {
                throw std::runtime_error("chunk " + std::to_string(chunk));
            }
            ++done;
        };
        try {
            runner.run(1000, failing);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "chunk " + std::to_string(threads / 2));
        }
        const unsigned throwing = threads / 2 == last_chunk ? 1 : 2;
        // The chunks that did not throw must all have finished: 0, 1, 5 and 14 for the four thread
        // counts.
        EXPECT_EQ(done, threads - throwing);

        // What was thrown is not thrown again by the next run.
        std::atomic<unsigned> chunks{0};
        EXPECT_NO_THROW(runner.run(1000, [&](unsigned, std::size_t, std::size_t) { ++chunks; }));
        EXPECT_EQ(chunks, threads);
    }
}

} // namespace
} // namespace kestrel::cli
