// The batch end to end: one job and three give the same bytes, also with the rows repeated
// over several of the workers' chunks, and so does the site summary added up over those
// chunks; every record in gives exactly one record out.
#include "check.hpp"
#include "cli.hpp"
#include "csv.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// What a run can be compared by; err takes part in the comparisons too, so a difference in the
// messages alone fails a check.
struct outcome {
    int status;
    std::string out;
    std::string err;
};

outcome run_batch_with(const std::vector<std::string>& args, const std::string& csv) {
    std::istringstream in(csv);
    std::ostringstream out;
    std::ostringstream err;
    const int status = kestrel::cli::run(args, in, out, err);
    return {status, out.str(), err.str()};
}

// Counts what the reader hands out. With skip_blank, blank records are left out once something has
// been counted: "a,b", an empty line and "1,2" make 2 with it and 3 without.
std::size_t records(const std::string& text, char delimiter, bool skip_blank) {
    std::istringstream in(text);
    kestrel::cli::csv_reader reader(in);
    reader.set_delimiter(delimiter);
    std::size_t n = 0;
    std::string_view r;
    while (reader.next(r)) {
        // Under a tab delimiter only spaces count as blank, because a tab there separates two
        // empty fields. An empty record is blank under any delimiter, as the search finds nothing
        // in it.
        const bool blank =
            r.find_first_not_of(delimiter == '\t' ? " " : " \t") == std::string_view::npos;
        // The condition before the ? is the whole && chain. n > 0 makes the first record count
        // even when it is blank.
        n += skip_blank && blank && n > 0 ? 0 : 1;
    }
    return n;
}

// The data rows repeated until they fill a few of the workers' chunks (hundreds of rows
// each), so that quoted line breaks and broken rows fall across the chunks' edges.
std::string stretched(const std::string& csv) {
    const std::size_t header_end = csv.find('\n');
    // Past this test the body has at least one byte, which the division by body.size() below
    // relies on.
    if (header_end == std::string::npos || header_end + 1 == csv.size()) {
        return {};
    }
    const std::string_view body = std::string_view(csv).substr(header_end + 1);
    // The added one covers a last line without a line break and keeps the divisor below from being
    // zero.
    const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1;
    // Enough copies for some 1600 lines, but no more than 256 KiB of rows. The body "1\n2\n3" has
    // 3 lines and 5 bytes, so min(1600 / 3 + 1, 262144 / 5) gives 534. A body above the cap gives
    // 0, and the text then goes out as it came.
    const std::size_t repeats = std::min(1600 / lines + 1, (std::size_t{256} << 10U) / body.size());
    std::string out = csv;
    // Starts at 1 because out already holds the first copy. A body without a final line break runs
    // its last row into the first row of the next copy.
    for (std::size_t r = 1; r < repeats; ++r) {
        out.append(body);
    }
    return out;
}

// A file that cannot be opened reads as empty text, so two runs that both write no summary compare
// equal.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The site summary of `csv` at one job and at three: the same bytes, or neither written.
void check_summary(std::vector<std::string> args, const std::string& csv) {
    // The process id keeps harnesses running at the same time from sharing one summary file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kestrel-fuzz-summary-" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    args.insert(args.end(), {"--site-summary", path});
    // Removed before each run, so that a run that writes nothing cannot be credited with the file
    // of an earlier one.
    std::filesystem::remove(path);
    const outcome one = run_batch_with(args, csv);
    const std::string one_summary = file_text(path);
    std::filesystem::remove(path);
    args.insert(args.end(), {"--jobs", "3"});
    const outcome three = run_batch_with(args, csv);
    const std::string three_summary = file_text(path);
    std::filesystem::remove(path);
    FUZZ_CHECK(one.status == three.status && one.out == three.out && one.err == three.err &&
                   one_summary == three_summary,
               "input repeated, with a site summary " + kestrel::fuzz::escaped(csv),
               "one job:    " + kestrel::fuzz::escaped(one_summary),
               "three jobs: " + kestrel::fuzz::escaped(three_summary));
}

} // namespace

// The first byte picks the options and the rest is the CSV. A first byte of 8 gives 8 % 5 = 3, a
// tab, and 8 / 5 = 1, which is odd and so adds the summary check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static constexpr char delimiters[] = {0, ',', ';', '\t', '|'};
    const char delimiter = delimiters[data[0] % sizeof delimiters];
    const std::string csv(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> args{"--batch", "-"};
    // The 0 entry stands for passing no --delimiter at all.
    if (delimiter != 0) {
        args.insert(args.end(), {"--delimiter", std::string(1, delimiter)});
    }
    const outcome one = run_batch_with(args, csv);
    // From here on args ends in these two strings; the later one-job runs cut them off with
    // args.end() - 2, so anything appended after them would break those runs.
    args.insert(args.end(), {"--jobs", "3"});
    const outcome three = run_batch_with(args, csv);
    FUZZ_CHECK(one.status == three.status && one.out == three.out && one.err == three.err,
               "input " + kestrel::fuzz::escaped(csv),
               "one job:    " + kestrel::fuzz::escaped(one.out),
               "three jobs: " + kestrel::fuzz::escaped(three.out));
    if (const std::string more = stretched(csv); !more.empty()) {
        const outcome one_more = run_batch_with({args.begin(), args.end() - 2}, more);
        const outcome three_more = run_batch_with(args, more);
        FUZZ_CHECK(one_more.status == three_more.status && one_more.out == three_more.out &&
                       one_more.err == three_more.err,
                   "input repeated " + kestrel::fuzz::escaped(csv),
                   "one job:    " + kestrel::fuzz::escaped(one_more.out),
                   "three jobs: " + kestrel::fuzz::escaped(three_more.out));
        // The quotient is independent of the remainder that chose the delimiter, so each delimiter
        // is met both with and without the summary.
        if (data[0] / sizeof delimiters % 2 == 1) {
            check_summary({args.begin(), args.end() - 2}, more);
        }
    }
    FUZZ_CHECK(one.status >= 0 && one.status <= 2, "status " + std::to_string(one.status));
    // Records can be counted here only with a delimiter this harness chose itself, and a run that
    // ended in status 2 is exempt. Blank lines are skipped on the input side only: a blank record
    // in the output counts and would upset the balance.
    if (delimiter != 0 && one.status != 2) {
        const std::size_t in = records(csv, delimiter, true);
        const std::size_t out = records(one.out, delimiter, false);
        FUZZ_CHECK(in == out, std::to_string(in) + " records in, " + std::to_string(out) + " out",
                   "input " + kestrel::fuzz::escaped(csv),
                   "output " + kestrel::fuzz::escaped(one.out));
    }
    return 0;
}
