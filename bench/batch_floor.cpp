// The least a batch run could do: read the file, split each line, convert its fields with
// from_chars, and write two to_chars numbers per line.
#include "floor_line.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: batch_floor FILE\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<char> buf(1 << 20);
    // Holds the start of a line that the end of a read cut off. Reads that bring no newline keep
    // adding to it, so a line longer than the 1 MiB buffer still reaches floor_line in one piece.
    std::string carry;
    std::string out;
    double total = 0;
    const auto line = [&](const char* b, const char* e) { total += floor_line(b, e, out); };
    std::size_t got = 0;
    while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
        const char* b = buf.data();
        const char* e = b + got;
        while (b < e) {
            const char* nl = static_cast<const char*>(std::memchr(b, '\n', e - b));
            if (nl == nullptr) {
                carry.append(b, e);
                break;
            }
            if (!carry.empty()) {
                carry.append(b, nl);
                line(carry.data(), carry.data() + carry.size());
                carry.clear();
            } else {
                line(b, nl);
            }
            b = nl + 1;
        }
        // Tested once per read, not per line, so the buffer can grow well past 64 KiB before it is
        // written; clear() then leaves it empty for the next read.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fclose(in);
    // Making the exit status depend on the total keeps the summing from being dropped as unused
    // work.
    return total == -1 ? 1 : 0;
}
