// The least a parallel batch run could do: the batch floor's work (split each line, convert
// its fields with from_chars, write two to_chars numbers) on N threads, which pull pieces of
// the mapped file from a counter, with the pieces' output written in file order.
#include "floor_line.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t piece_bytes = 1U << 20U;

// A piece's output, on a cache line of its own: its flag is polled by the writer.
struct alignas(64) piece {
    std::string out;
    std::atomic<bool> done{false};
};

// The lines that start in [begin, end) of the file's `size` bytes at `data`.
void work(const char* data, std::size_t size, std::size_t begin, std::size_t end,
          std::string& out) {
    const char* b = data + begin;
    const char* const stop = data + end;
    if (begin > 0 && data[begin - 1] != '\n') { // that line belongs to the piece before
        const void* nl = std::memchr(b, '\n', data + size - b);
        b = nl == nullptr ? data + size : static_cast<const char*>(nl) + 1;
    }
    while (b < stop) {
        const void* found = std::memchr(b, '\n', data + size - b);
        const char* e = found == nullptr ? data + size : static_cast<const char*>(found);
        floor_line(b, e, out);
        b = e + 1;
    }
}

bool write_all(const std::string& s) {
    return std::fwrite(s.data(), 1, s.size(), stdout) == s.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: batch_floor_parallel FILE THREADS\n");
        return 2;
    }
    const int threads = std::atoi(argv[2]);
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || threads < 1) {
        std::perror(argv[1]);
        return 2;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        std::perror(argv[1]);
        return 2;
    }
    const char* data = static_cast<const char*>(map);
    const std::size_t count = (size + piece_bytes - 1) / piece_bytes;
    const std::unique_ptr<piece[]> pieces(new piece[count]);
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t k = next++; k < count; k = next++) {
            std::string out; // local while it grows: no line shared with another thread
            work(data, size, k * piece_bytes, std::min(size, (k + 1) * piece_bytes), out);
            pieces[k].out = std::move(out);
            pieces[k].done.store(true, std::memory_order_release);
            pieces[k].done.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(take);
    }
    bool ok = true;
    for (std::size_t k = 0; k < count; ++k) {
        pieces[k].done.wait(false, std::memory_order_acquire);
        ok = write_all(pieces[k].out) && ok;
        std::string().swap(pieces[k].out);
    }
    for (std::thread& t : pool) {
        t.join();
    }
    ok = std::fflush(stdout) == 0 && ok;
    return ok ? 0 : 1;
}
