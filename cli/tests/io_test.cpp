// The built program under the conditions a shell sets up: full disks, closed descriptors,
// pipes whose reader leaves, devices and limits.
#include "process_outcome.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kestrel::cli::testing_process::process_outcome;
using kestrel::cli::testing_process::slurp;

// A scratch folder with the program as $K and a few input files.
class program : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrel-io-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        write("sites.csv", "site,range,acc,dir,h\nA,1,1,1,12\nB,1,1,1,13\nC,4,1,1,12\n");
        std::string big = "site,range,acc,dir,h\n";
        for (int i = 0; i < 200000; ++i) {
            big += "S" + std::to_string(i) + ",1,1,1,12\n";
        }
        write("big.csv", big);
        ::setenv("K", KESTREL_EIRP, 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Runs a bash script in the scratch folder; its stdout and stderr are kept.
    process_outcome shell(const std::string& script) const {
        const fs::path out = dir_ / "stdout";
        const fs::path err = dir_ / "stderr";
        std::ofstream(dir_ / "script.sh") << "cd '" << dir_.string() << "'\n" << script << '\n';
        const std::string cmd = "bash '" + (dir_ / "script.sh").string() + "' >'" + out.string() +
                                "' 2>'" + err.string() + "' </dev/null";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }

    fs::path dir_;
};

struct failing_output {
    std::string script;
    std::string reason;
};

void PrintTo(const failing_output& row, std::ostream* os) {
    *os << row.script;
}

class output_failure : public program, public testing::WithParamInterface<failing_output> {};

// Whatever was computed, output that did not arrive is status 2 with the system's reason.
TEST_P(output_failure, is_named_with_status_2) {
    const process_outcome got = shell(GetParam().script + "; echo \"status $?\"");
    EXPECT_EQ(got.out, "status 2\n");
    EXPECT_NE(got.err.find("kestrel-eirp: cannot write output: " + GetParam().reason),
              std::string::npos)
        << got.err;
    EXPECT_EQ(got.err.find("rows failed"), std::string::npos) << "the run went on: " << got.err;
}

INSTANTIATE_TEST_SUITE_P(
    cases, output_failure,
    testing::Values(
        failing_output{"\"$K\" --range 1 --acc 1 --dir 1 --h 12 >/dev/full",
                       "No space left on device"},
        failing_output{"\"$K\" --range 1 --acc 1 --dir 1 --h 12 --json >/dev/full",
                       "No space left on device"},
        failing_output{"\"$K\" --h x >/dev/full --json", "No space left on device"},
        // Nothing more is written once the output failed: no record.
        failing_output{"\"$K\" --range 1 --acc 1 --dir 1 --h 12 --record r.pdf >/dev/full; "
                       "s=$?; if [ -e r.pdf ]; then echo 'record written'; fi; (exit $s)",
                       "No space left on device"},
        failing_output{"\"$K\" --help >/dev/full", "No space left on device"},
        failing_output{"\"$K\" --batch sites.csv >/dev/full", "No space left on device"},
        failing_output{"\"$K\" --batch big.csv --jobs 3 >/dev/full", "No space left on device"},
        failing_output{"\"$K\" --range 1 --acc 1 --dir 1 --h 12 >&-", "Bad file descriptor"},
        failing_output{"\"$K\" --batch sites.csv --jobs 2 >&-", "Bad file descriptor"},
        // A disk that fills part-way: the first rows are written, then no more.
        failing_output{"trap '' XFSZ; ulimit -f 64; \"$K\" --batch big.csv >part.csv",
                       "File too large"},
        failing_output{"trap '' XFSZ; ulimit -f 64; \"$K\" --batch big.csv --jobs 4 >part.csv",
                       "File too large"},
        // The caller ignores SIGPIPE and the reader leaves early.
        failing_output{"trap '' PIPE; \"$K\" --batch big.csv | head -c 10 >/dev/null; "
                       "(exit ${PIPESTATUS[0]})",
                       "Broken pipe"},
        failing_output{"trap '' PIPE; \"$K\" --batch big.csv --jobs 3 | head -c 10 >/dev/null; "
                       "(exit ${PIPESTATUS[0]})",
                       "Broken pipe"}));

// The site summary is checked before any row is read and written whole at the end: what
// was at its path stays as it was whenever the run does not finish.
TEST_F(program, the_site_summary_never_destroys_what_is_at_its_path) {
    std::string rows = "site,range,acc,dir,h,eirp\n";
    for (int i = 0; i < 200000; ++i) {
        rows += "S" + std::to_string(i % 5000) + ",1,1,1,12,100\n";
    }
    write("sites.csv", rows);
    write("old.csv", "the summary of another day\n");
    struct attempt {
        const char* script;
        const char* said;    // in stderr
        const char* changed; // "": old.csv as it was
    };
    const attempt attempts[] = {
        // Standard input that is the summary itself, by name or through a link.
        {"cp sites.csv in.csv; \"$K\" --batch - --site-summary in.csv < in.csv >/dev/null; "
         "echo \"status $?\"; cmp -s in.csv sites.csv || echo 'input changed'",
         "would overwrite the input", ""},
        {"ln -sf old.csv link.csv; \"$K\" --batch sites.csv --site-summary link.csv >/dev/null; "
         "echo \"status $?\"; test -L link.csv || echo 'link gone'",
         "'link.csv' is a link", ""},
        {"\"$K\" --batch sites.csv --site-summary /dev/null >/dev/null; echo \"status $?\"",
         "'/dev/null' is not a regular file", ""},
        // Runs that stop part-way: the output fails, the reader leaves, the disk is full.
        {"\"$K\" --batch sites.csv --site-summary old.csv >/dev/full; echo \"status $?\"",
         "no site summary written: the run stopped before the end", ""},
        {"\"$K\" --batch sites.csv --site-summary old.csv --jobs 3 | head -c 10 >/dev/null; "
         "s=${PIPESTATUS[0]}; [ $s -gt 128 ] && s=2; echo \"status $s\"",
         "", ""},
        {"trap '' XFSZ; (ulimit -f 8; \"$K\" --batch sites.csv --site-summary old.csv "
         ">/dev/null); echo \"status $?\"; ls -a | grep -c part || true",
         "writing the site summary failed", ""},
    };
    for (const attempt& a : attempts) {
        write("old.csv", "the summary of another day\n");
        const process_outcome got = shell(a.script);
        EXPECT_EQ(got.out.substr(0, 9), "status 2\n") << a.script << got.out << got.err;
        EXPECT_EQ(got.out.find("changed"), std::string::npos) << a.script << got.out;
        EXPECT_EQ(got.out.find("gone"), std::string::npos) << a.script << got.out;
        EXPECT_NE(got.err.find(a.said), std::string::npos) << a.script << got.err;
        EXPECT_EQ(slurp(dir_ / "old.csv"), "the summary of another day\n") << a.script;
    }
    // And the temporary file of the full disk left nothing behind.
    EXPECT_EQ(shell("ls -a | grep -c '\\.part$' || true").out, "0\n");
    // A run that finishes replaces the file whole.
    const process_outcome done =
        shell("\"$K\" --batch sites.csv --site-summary old.csv >/dev/null; echo \"status $?\"");
    EXPECT_EQ(done.out, "status 0\n") << done.err;
    EXPECT_EQ(slurp(dir_ / "old.csv").substr(0, 13), "site,transmit");
}

TEST_F(program, closed_output_with_nothing_to_write_is_no_failure) {
    // A failed request writes only to stderr: its own status, no output error.
    const process_outcome got = shell("\"$K\" --range 1 --acc 1 --dir 1 >&-");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "Insert h value\n");
}

struct input_case {
    std::string script;
    int status;
    std::string err; // must appear in stderr
};

void PrintTo(const input_case& row, std::ostream* os) {
    *os << row.script;
}

class batch_input : public program, public testing::WithParamInterface<input_case> {};

// Pipes and FIFOs read like a file; unreadable inputs say why, never "empty".
TEST_P(batch_input, is_read_or_refused_with_its_reason) {
    const process_outcome got = shell(GetParam().script);
    EXPECT_EQ(got.status, GetParam().status) << got.err;
    EXPECT_NE(got.err.find(GetParam().err), std::string::npos) << got.err;
    if (GetParam().status == 1) {
        EXPECT_EQ(got.out, slurp(dir_ / "expected.csv"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, batch_input,
    testing::Values(
        input_case{"\"$K\" --batch sites.csv >expected.csv; \"$K\" --batch <(cat sites.csv)", 1,
                   "1 of 3 rows failed; see the error column"},
        input_case{"\"$K\" --batch sites.csv >expected.csv; \"$K\" --batch /dev/stdin <sites.csv",
                   1, "1 of 3 rows failed"},
        input_case{"\"$K\" --batch sites.csv >expected.csv; mkfifo f; cat sites.csv >f & "
                   "\"$K\" --batch f --jobs 2",
                   1, "1 of 3 rows failed"},
        input_case{"\"$K\" --batch - <&-", 2,
                   "kestrel-eirp: cannot read standard input: Bad file descriptor"},
        input_case{"\"$K\" --batch - </", 2,
                   "kestrel-eirp: cannot read standard input: Is a directory"},
        input_case{"\"$K\" --batch /proc/self/mem", 2,
                   "kestrel-eirp: cannot read '/proc/self/mem': Input/output error"},
        input_case{"\"$K\" --batch /dev/zero", 2, "holds a NUL byte in its header (byte 1)"},
        input_case{"\"$K\" --batch sites.csv <&- >&-; echo $? >&2", 0, "2"}));

// A file cut short while it is read: the run says so, and does not end with status 0.
TEST_F(program, a_file_that_shrinks_while_it_is_read_is_reported) {
    const fs::path err = dir_ / "stderr";
    const std::string cmd =
        "\"$K\" --batch '" + (dir_ / "big.csv").string() + "' 2>'" + err.string() + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // Output has come, so the first chunk is read; the pipe is full, so no more is.
    char buf[4096];
    ASSERT_GT(std::fread(buf, 1, sizeof buf, pipe), 0U);
    fs::resize_file(dir_ / "big.csv", 1000);
    while (std::fread(buf, 1, sizeof buf, pipe) > 0) {
    }
    const int raw = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(slurp(err).find("big.csv' shrank while it was read"), std::string::npos)
        << slurp(err);
}

// Limits that sanitizers' own reservations would break.
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_SKIP_UNDER_ASAN GTEST_SKIP() << "address-space limits and ASan do not mix"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_SKIP_UNDER_ASAN GTEST_SKIP() << "address-space limits and ASan do not mix"
#endif
#endif
#ifndef KESTREL_SKIP_UNDER_ASAN
#define KESTREL_SKIP_UNDER_ASAN (void)0
#endif

TEST_F(program, threads_that_cannot_start_leave_the_work_to_those_that_did) {
    KESTREL_SKIP_UNDER_ASAN;
    // Room for a few thread stacks, not for 64.
    const process_outcome got =
        shell("\"$K\" --batch big.csv >one.csv; (ulimit -v 400000; \"$K\" --batch big.csv "
              "--jobs 64 >many.csv); echo $?; cmp one.csv many.csv && echo same");
    EXPECT_EQ(got.out, "0\nsame\n") << got.err;
    EXPECT_NE(got.err.find("threads could start"), std::string::npos) << got.err;
}

TEST_F(program, running_out_of_memory_is_a_message_not_an_abort) {
    KESTREL_SKIP_UNDER_ASAN;
    write("long.csv", "site,range,acc,dir,h\n" + std::string(40U << 20U, 'x') + ",1,1,1,12\n");
    const process_outcome got = shell("(ulimit -v 100000; \"$K\" --batch long.csv >/dev/null)");
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.err, "kestrel-eirp: out of memory\n");
}

TEST(command_line, the_program_exits_with_the_status_of_the_request) {
    const auto status_of = [](const std::string& args) {
        const std::string cmd = std::string(KESTREL_EIRP) + " " + args + " >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        return WEXITSTATUS(raw);
    };
    EXPECT_EQ(status_of("--range 1 --acc 1 --dir 1 --h 12"), 0);
    EXPECT_EQ(status_of("--range 1 --acc 1 --dir 1"), 1);
    EXPECT_EQ(status_of("--bogus"), 2);

    std::array<char, 256> buf{};
    FILE* pipe = ::popen(
        (std::string("LC_ALL=fr_FR.UTF-8 ") + KESTREL_EIRP + " --range 3 --acc 1 --dir 1 --h 12")
            .c_str(),
        "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) {
        printed += buf.data();
    }
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(printed, "General public: 12\u202F566,37 W\nOccupational: 62\u202F831,85 W\n");
}

} // namespace
