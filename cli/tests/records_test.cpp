// Records from the built program, as a user makes them: one calculation's, and a batch's
// named from whatever its site column holds; read back with the poppler tools.
#include "pdf_tools.hpp"
#include "process_outcome.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrel::cli::testing_process::process_outcome;
using kestrel::cli::testing_process::slurp;
namespace tools = kestrel::pdf_tools;

// Drives the built program with single calculations and CSV batches, and checks exit statuses,
// messages, the files left behind and the text of the PDF records. A test puts its input under
// work(), calls run() with optional run_settings, and compares files() and record_text() with what
// it expects. The fixtures share root_: input and records live in its work folder, the redirected
// streams in its io folder, where files() does not see them. SetUp has to make both folders before
// a run, and the parameterised fixtures inherit all of this.
struct run_settings {
    std::string input;                                            // standard input
    std::vector<std::pair<std::string, std::string>> environment; // set in the program's
    long file_size_limit = -1; // bytes any file may grow to, when not -1
    std::string program = KESTREL_EIRP;
    // The note that the pictures are missing stays on stderr; otherwise it is dropped, so that
    // a build without the window's pictures shows the same messages.
    bool picture_note = false;
};

// Stops at the opening quote because the folder that follows depends on where the program lies.
// run() removes lines that begin with it, unless the flag of the same name in run_settings keeps
// them.
const std::string picture_note = "kestrel-eirp: note: no category pictures in '";

// Works line by line and ends each kept line with a newline, so an empty text stays empty and a
// last line without a newline gains one.
std::string without_picture_notes(const std::string& text) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the note.
        if (line.rfind(picture_note, 0) != 0) {
            kept += line + '\n';
        }
    }
    return kept;
}

// A scratch folder: the program runs in work/, its standard streams live beside it.
class records : public testing::Test {
protected:
    void SetUp() override {
        // Shared by the tests of this process; with the process id in the name, two test programs
        // running at once do not remove each other's folders.
        static std::atomic<int> count{0};
        root_ = fs::temp_directory_path() /
                ("kestrel-records-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        fs::remove_all(root_);
        // Making work/ makes root_ as well, as its parent.
        fs::create_directories(work());
        fs::create_directories(root_ / "io");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path work() const { return root_ / "work"; }

    // Opens the file without making folders, so the parent has to exist already. The stream is a
    // temporary: it is closed at the end of the statement, and the program started next finds the
    // text complete.
    void write(const fs::path& relative, const std::string& text) const {
        std::ofstream(work() / relative, std::ios::binary) << text;
    }

    // Runs settings.program in work() and waits for it. Standard input comes from a file, empty
    // unless settings.input is set, so a program that reads it meets an end of file instead of
    // waiting on a terminal. Status 126 stands for a failed chdir, 127 for a failed execv and -1
    // for a child ended by a signal.
    process_outcome run(const std::vector<std::string>& args,
                        const run_settings& settings = {}) const {
        const fs::path in = root_ / "io" / "stdin";
        const fs::path out = root_ / "io" / "stdout";
        const fs::path err = root_ / "io" / "stderr";
        std::ofstream(in, std::ios::binary) << settings.input;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(work().c_str()) != 0) {
                ::_exit(126);
            }
            // This happens in the child, so a variable set for one run does not reach the next.
            for (const auto& [name, value] : settings.environment) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            // An ignored signal and a resource limit both survive execv, so what is set here holds
            // in the program itself. The limit also covers its standard output and error, which
            // are regular files here; a test has to choose one that its messages and rows fit
            // under.
            if (settings.file_size_limit >= 0) {
                // Writes past the limit fail with EFBIG instead of ending the program.
                std::signal(SIGXFSZ, SIG_IGN);
                // Soft and hard limit get the same value.
                const rlimit limit{static_cast<rlim_t>(settings.file_size_limit),
                                   static_cast<rlim_t>(settings.file_size_limit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const int fd_in = ::open(in.c_str(), O_RDONLY);
            // Truncated for every run, since a test may call run() several times on the same
            // files.
            const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd_in, STDIN_FILENO);
            ::dup2(fd_out, STDOUT_FILENO);
            ::dup2(fd_err, STDERR_FILENO);
            // The pointers refer to strings owned by settings and args, which the child keeps
            // until execv replaces it.
            std::vector<char*> argv{const_cast<char*>(settings.program.c_str())};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(settings.program.c_str(), argv.data());
            ::_exit(127);
        }
        // Reading the stream files has to wait until the program has ended, or their text might be
        // cut short.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string messages = slurp(err);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out),
                settings.picture_note ? messages : without_picture_notes(messages)};
    }

    // Every file and link under work/, relative to it.
    std::set<std::string> files() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(work())) {
            // is_directory() follows links, so without the second test a link to a folder would be
            // left out. A link that leads nowhere is no directory and is listed by the first test.
            if (!entry.is_directory() || entry.is_symlink()) {
                found.insert(fs::relative(entry.path(), work()).string());
            }
        }
        return found;
    }

    // The text in the page's layout, so that a table row stays one line, without its spaces.
    std::string record_text(const fs::path& relative) const {
        // The tool's status is ignored; an unreadable record gives a text in which the caller's
        // search fails.
        int status = 0;
        return tools::squeezed(tools::run(
            {"pdftotext", "-layout", "-enc", "UTF-8", (work() / relative).string(), "-"}, status));
    }

    fs::path root_;
};

// The height has a decimal comma, the side-lobe figure lacks its minus and the EIRP is in dBm, so
// the record has to show both what was typed and what was read: 12,5 as 12.5 m, 13 as -13 dB, and
// 43 dBm as 10^4.3 mW, or 19.95 W.
const std::vector<std::string> water_tower{
    "--range", "2", "--f", "900", "--acc", "3",  "--dir",  "2",     "--h",     "12,5",
    "--h2",    "7", "--d", "25",  "--asl", "13", "--eirp", "43dBm", "--solve", "h"};

// Works on its own copy of the first list, so a request can serve several runs.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// What every record shows whatever the request: the program, the time, and the pictures
// when the build drew them.
void expect_common(const std::string& text) {
    // The text is expected without spaces, as record_text() returns it, so the program's name and
    // version are squeezed in the same way before the search.
    EXPECT_NE(text.find(tools::squeezed("Kestrel " KESTREL_VERSION)), std::string::npos);
    EXPECT_NE(text.find("ITU-TRecommendationK.52"), std::string::npos);
    // The offset has to be numeric, as in +02:00; a time ending in Z would not match.
    EXPECT_TRUE(
        std::regex_search(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << "no ISO 8601 time";
    // A picture that is missing leaves a note such as "acc1.bmp:missing" on the record. A build
    // without pictures is expected to have these, so the check applies only where they were built.
    if (KESTREL_PICTURES_BUILT) {
        EXPECT_EQ(text.find(".bmp:"), std::string::npos) << "a picture is missing";
    }
}

// The strings in shown are written with their spaces and squeezed by the test, so they read like
// the page. An empty site is allowed.
struct single_case {
    const char* what;
    std::vector<std::string> args; // the request, without --record
    std::string site;
    std::vector<std::string> shown; // on the record
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name
// instead of its bytes.
void PrintTo(const single_case& c, std::ostream* os) {
    *os << c.what;
}

// The records base provides run() and the scratch folder, the other one GetParam().
class single_record : public records, public testing::WithParamInterface<single_case> {};

TEST_P(single_record, shows_the_site_inputs_thresholds_verdicts_and_version_on_one_page) {
    // The same request runs with and without a record, so that the printed answer of the two can
    // be compared.
    const process_outcome plain = run(GetParam().args);
    const process_outcome recorded =
        run(with(GetParam().args, {"--site", GetParam().site, "--record", "site.pdf"}));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(recorded.out, plain.out); // the answer is the same
    EXPECT_EQ(tools::pages((work() / "site.pdf").string()), 1);
    const std::string text = record_text("site.pdf");
    // For a case with an empty site this looks for the label alone.
    EXPECT_NE(text.find(tools::squeezed("Site " + GetParam().site)), std::string::npos);
    for (const std::string& shown : GetParam().shown) {
        EXPECT_NE(text.find(tools::squeezed(shown)), std::string::npos) << shown;
    }
    expect_common(text);
    // Comparing the whole set also shows that no temporary file was left beside the record.
    EXPECT_EQ(files(), std::set<std::string>{"site.pdf"});
}

INSTANTIATE_TEST_SUITE_P(
    requests, single_record,
    testing::Values(
        single_case{
            "verdicts_and_minimum_heights",
            water_tower,
            "Water tower north",
            {"31,098.61 W", "155,493.05 W",
             "31,098.610473014716 W", // full precision
             "Verdict compliant compliant", "Minimum height h (\u25B2 on the plot) 3.01 m 3.01 m",
             "19.952623149688797 W = 43 dBm",
             // each input with its unit, as typed and as read
             "precise frequency f 900 900 MHz", "height of the centre of radiation h 12,5 12.5 m",
             "height of the adjacent building h' 7 7 m",
             "distance to the adjacent building d 25 25 m",
             "maximum side-lobe amplitude with respect to the maximum A 13 -13 dB",
             "No validity notes."}},
        single_case{"the_users_locale_and_one_verdict_each_way",
                    {"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "5000",
                     "--locale", "de_DE"},
                    "Dach S\u00FCd",
                    {"2.513,27 W", "12.566,37 W", "Verdict assess further compliant"}},
        single_case{"validity_notes",
                    {"--range", "2", "--f", "1.800", "--acc", "1", "--dir", "1", "--h", "2.5",
                     "--eirp", "10"},
                    "",
                    {"f = 1.8 MHz: range 2 requires 400 <= f <= 2000 MHz",
                     "h = 2.5 m: the categories require h > 3 m",
                     "Verdict assess further assess further"}},
        // A gap below the building: every compliant interval, the EIRP as it was given.
        single_case{"compliant_heights_with_a_gap",
                    {"--range", "2", "--f", "900", "--acc", "3", "--dir", "1", "--h", "12", "--h2",
                     "20", "--d", "5", "--eirp", "37.78 dBW", "--solve", "h"},
                    "Mast by the school",
                    {"(given as \u201C37.78 dBW\u201D)",
                     "Minimum height h (\u25B2 on the plot) 28.84 m 24.59 m",
                     "Compliant heights h 28.832 \u2013 1,000,000 m 6.606 \u2013 15.411 m; "
                     "24.589 \u2013 1,000,000 m"}},
        single_case{"no_eirp_no_verdicts",
                    {"--range", "3", "--acc", "4", "--dir", "3", "--h", "20", "--a", "5", "--asl",
                     "-20", "--alpha", "2", "--obw", "7"},
                    "Pylon 7 north",
                    {"radius of the exclusion area a 5 5 m", "beam tilt \u03B1 2 2 deg",
                     "vertical half-power beamwidth \u03B8 7 7 deg"}}));

// The values fail here, not the combination of options, so the status is 1 where misuse gives 2.
// The folder is shared by the loop's runs, and a record left by one would also fail the check
// after the next.
TEST_F(records, a_request_that_fails_writes_no_record) {
    const std::vector<std::vector<std::string>> failing{
        {"--range", "1", "--acc", "1", "--dir", "1"},              // no h
        {"--range", "1", "--acc", "2", "--dir", "3", "--h", "12"}, // no such pair
        {"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "-5"},
        {"--range", "1", "--acc", "1", "--dir", "1", "--json"},
    };
    for (const auto& args : failing) {
        const process_outcome got = run(with(args, {"--record", "x.pdf"}));
        EXPECT_EQ(got.status, 1) << got.err;
        EXPECT_TRUE(files().empty()) << got.err;
    }
}

TEST_F(records, an_existing_file_is_replaced_only_with_overwrite) {
    // The text is no PDF, so any write to the file would show in the comparison below.
    write("x.pdf", "keep me");
    const std::vector<std::string> request{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12"};
    const process_outcome kept = run(with(request, {"--record", "x.pdf"}));
    EXPECT_EQ(kept.status, 2);
    EXPECT_EQ(kept.out, ""); // refused before anything was computed
    EXPECT_EQ(kept.err, "kestrel-eirp: 'x.pdf' exists already: give --overwrite to replace it\n");
    EXPECT_EQ(slurp(work() / "x.pdf"), "keep me");

    const process_outcome replaced = run(with(request, {"--record", "x.pdf", "--overwrite"}));
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(tools::pages((work() / "x.pdf").string()), 1);

    // A link is a file like any other: kept, and replaced itself, never followed.
    fs::create_symlink("../outside.pdf", work() / "link.pdf");
    // The link's target does not exist, so a check that follows links would take the name for
    // free; status 2 shows that the link itself counts as a file.
    EXPECT_EQ(run(with(request, {"--record", "link.pdf"})).status, 2);
    EXPECT_EQ(run(with(request, {"--record", "link.pdf", "--overwrite"})).status, 0);
    // The link has become a regular file, and nothing was written at the place it pointed to.
    EXPECT_FALSE(fs::is_symlink(work() / "link.pdf"));
    EXPECT_FALSE(fs::exists(root_ / "outside.pdf"));

    // --overwrite covers files and links, not a folder under the record's name.
    fs::create_directory(work() / "folder.pdf");
    const process_outcome folder = run(with(request, {"--record", "folder.pdf", "--overwrite"}));
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
}

TEST_F(records, a_record_that_cannot_be_written_is_status_2_and_leaves_nothing) {
    const std::vector<std::string> request{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12"};
    // Unlike an existing file, a missing folder comes to light only when the record is written.
    // The results are printed by then, so stdout holds both thresholds although the status is 2.
    const process_outcome nowhere = run(with(request, {"--record", "missing/x.pdf"}));
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_EQ(nowhere.out, "General public: 2,513.27 W\nOccupational: 12,566.37 W\n");
    EXPECT_EQ(nowhere.err,
              "kestrel-eirp: no record written: missing/x.pdf: No such file or directory\n");

    // A disk that fills part-way: no half-written record, nor its temporary file.
    run_settings full;
    // 8192 bytes are fewer than a record needs, so the write fails part-way with EFBIG, whose
    // message is "File too large".
    full.file_size_limit = 8192;
    const process_outcome cut = run(with(request, {"--record", "x.pdf"}), full);
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.err, "kestrel-eirp: no record written: x.pdf: File too large\n");
    EXPECT_TRUE(files().empty());
}

TEST_F(records, a_file_name_that_is_not_utf8_is_used_as_given) {
    // The byte E9 followed by a dot is not valid UTF-8. The name has to reach the file system byte
    // for byte, and files() compares it in the same way.
    const process_outcome got =
        run({"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--record", "caf\xE9.pdf"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(files(), std::set<std::string>{"caf\xE9.pdf"});
}

// Rows whose sites are what a careless or hostile spreadsheet may hold, and the names their
// records get.
const std::string hostile_sites = "site,range,acc,dir,h,eirp\n"
                                  "../../x,1,1,1,12,100\n"
                                  "/etc/passwd,1,1,1,12,100\n"
                                  "a/b,1,1,1,12,100\n"
                                  ",1,1,1,12,100\n" +
                                  std::string(300, 'S') +
                                  ",1,1,1,12,100\n"
                                  "Hilltop,1,1,1,12,100\n"
                                  "Hilltop,1,1,1,13,100\n"
                                  ".hidden,1,1,1,12,100\n"
                                  "\"tab\there\x01"
                                  "bell\",1,1,1,12,100\n"
                                  "caf\xE9 au lait,1,1,1,12,100\n"
                                  "Broken,1,1,1,,100\n"
                                  "C:\\temp\\x,1,1,1,12,100\n";

// A run of separators or control characters becomes one underscore and leading dots and
// underscores go: "../../x" gives x and "C:\temp\x" gives C_temp_x. A byte that is not UTF-8
// becomes an underscore as well, 300 letters are cut to 100, an empty site takes its row number,
// and the second Hilltop gets -2. The row Broken has no height and so no record, which leaves 11
// names for 12 rows.
const std::set<std::string> hostile_names{"x.pdf",
                                          "etc_passwd.pdf",
                                          "a_b.pdf",
                                          "row-4.pdf",
                                          std::string(100, 'S') + ".pdf",
                                          "Hilltop.pdf",
                                          "Hilltop-2.pdf",
                                          "hidden.pdf",
                                          "tab_here_bell.pdf",
                                          "caf_ au lait.pdf",
                                          "C_temp_x.pdf"};

// Puts the folder before each name, in the form files() returns.
std::set<std::string> under(const std::string& folder, const std::set<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& n : names) {
        out.insert(folder + "/" + n);
    }
    return out;
}

TEST_F(records, a_batch_names_its_records_safely_from_the_site_column) {
    write("sites.csv", hostile_sites);
    // The run without records sets the rows and messages that the runs with records have to
    // repeat.
    const process_outcome plain = run({"--batch", "sites.csv"});
    std::set<std::string> expected{"sites.csv"};
    // Every pass writes to a folder of its own that does not exist yet, parents included, so the
    // program has to make the whole path and no pass meets another's files.
    for (const char* jobs : {"1", "2", "4", "7", "16"}) {
        const std::string folder = std::string("records/jobs") + jobs + "/deep";
        const process_outcome got =
            run({"--batch", "sites.csv", "--records", folder, "--jobs", jobs});
        EXPECT_EQ(got.status, 1) << got.err; // the broken row
        EXPECT_EQ(got.out, plain.out);       // the rows go out as without records
        EXPECT_EQ(got.err, plain.err);
        const std::set<std::string> written = under(folder, hostile_names);
        // The folders of earlier passes stay, so the expected set grows with each one and always
        // describes the whole of work/.
        expected.insert(written.begin(), written.end());
        // The same names whatever --jobs, and nothing outside the folder.
        EXPECT_EQ(files(), expected) << "--jobs " << jobs;
    }
    EXPECT_FALSE(fs::exists("/etc/passwd.pdf"));
    // Hilltop-2 belongs to the second Hilltop row, the one with a height of 13. The record sets
    // the typed value beside the one read, hence "1313m" once the spaces are gone.
    const std::string tower = record_text("records/jobs4/deep/Hilltop-2.pdf");
    EXPECT_EQ(tools::pages((work() / "records/jobs4/deep/Hilltop-2.pdf").string()), 1);
    EXPECT_NE(tower.find("Hilltop"), std::string::npos);
    EXPECT_NE(tower.find("heightofthecentreofradiationh1313m"), std::string::npos);
    EXPECT_NE(tower.find("Verdictcompliantcompliant"), std::string::npos);
    expect_common(tower);
    // The site as it was, on the record: only its file name was made safe.
    EXPECT_NE(record_text("records/jobs1/deep/x.pdf").find("../../x"), std::string::npos);
}

TEST_F(records, names_that_exist_stop_the_batch_before_anything_is_written) {
    // Of the three names, Hilltop and x are taken and Depot is free.
    write("sites.csv", "site,range,acc,dir,h\nHilltop,1,1,1,12\nx,1,1,1,12\nDepot,1,1,1,12\n");
    fs::create_directory(work() / "out");
    write("out/Hilltop.pdf", "old");
    fs::create_symlink("../outside.pdf", work() / "out/x.pdf"); // planted, and dangling

    // One message names both taken files, and the link counts although it leads nowhere.
    const process_outcome refused =
        run({"--batch", "sites.csv", "--records", "out", "--jobs", "2"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kestrel-eirp: 2 records would replace files in 'out': Hilltop.pdf, "
                           "x.pdf; give --overwrite to replace them. Nothing was written\n");
    // Depot.pdf is absent even though its name was free: the names are checked as a whole before
    // the first record is written.
    EXPECT_EQ(files(), (std::set<std::string>{"sites.csv", "out/Hilltop.pdf", "out/x.pdf"}));
    EXPECT_EQ(slurp(work() / "out/Hilltop.pdf"), "old");

    const process_outcome replaced =
        run({"--batch", "sites.csv", "--records", "out", "--overwrite", "--jobs", "2"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // The link's name is still there, now as a record of its own.
    EXPECT_EQ(files(), (std::set<std::string>{"sites.csv", "out/Hilltop.pdf", "out/x.pdf",
                                              "out/Depot.pdf"}));
    EXPECT_FALSE(fs::is_symlink(work() / "out/x.pdf"));
    EXPECT_FALSE(fs::exists(root_ / "outside.pdf"));
    EXPECT_EQ(tools::pages((work() / "out/Hilltop.pdf").string()), 1);

    // A folder under a record's name is never replaced.
    fs::remove(work() / "out/Depot.pdf");
    // A folder takes the place of Depot.pdf, and --overwrite does not help against it.
    fs::create_directory(work() / "out/Depot.pdf");
    const process_outcome folder = run({"--batch", "sites.csv", "--records", "out", "--overwrite"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "kestrel-eirp: 'out/Depot.pdf' is a folder, which no record "
                          "replaces; nothing was written\n");
}

TEST_F(records, standard_input_is_kept_in_a_temporary_file_for_its_second_reading) {
    // The row without a site is the second below the header and becomes row-2.pdf. The third row
    // repeats site A and gets the suffix.
    const std::string csv = "site,range,acc,dir,h\nA,1,1,1,12\n,1,1,1,13\nA,1,1,1,14\n";
    run_settings piped;
    piped.input = csv;
    const process_outcome got = run({"--batch", "-", "--records", "out", "--jobs", "3"}, piped);
    EXPECT_EQ(got.status, 0) << got.err;
    // piped feeds the same text to a second run without records, which has to print the same rows.
    EXPECT_EQ(got.out, run({"--batch", "-"}, piped).out);
    EXPECT_EQ(files(), (std::set<std::string>{"out/A.pdf", "out/row-2.pdf", "out/A-2.pdf"}));
    EXPECT_NE(record_text("out/A-2.pdf").find("centreofradiationh1414m"), std::string::npos);

    // With TMPDIR at a folder that does not exist the copy cannot be made. The program then stops
    // before it makes the records folder.
    piped.environment = {{"TMPDIR", (root_ / "no such folder").string()}};
    const process_outcome nowhere = run({"--batch", "-", "--records", "out2"}, piped);
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find("cannot keep a copy of standard input for the records"),
              std::string::npos)
        << nowhere.err;
    EXPECT_FALSE(fs::exists(work() / "out2"));
}

// In a batch, a record that fails is an error of its row, so the status is 1 and not the 2 of a
// single calculation. The thresholds stay in the row, and only the error column tells of the
// failure.
TEST_F(records, a_record_that_cannot_be_written_fails_its_row) {
    write("sites.csv", "site,range,acc,dir,h\nA,1,1,1,12\nB,1,1,1,13\n");
    run_settings full;
    full.file_size_limit = 8192; // the CSV goes to a file too, and fits
    const process_outcome got = run({"--batch", "sites.csv", "--records", "out"}, full);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "site,range,acc,dir,h,eirp_public_w,eirp_occupational_w,notes,error\n"
                       "A,1,1,1,12,2513.2741228718346,12566.370614359173,,"
                       "record not written: out/A.pdf: File too large\n"
                       "B,1,1,1,13,3041.06168867492,15205.308443374599,,"
                       "record not written: out/B.pdf: File too large\n");
    EXPECT_EQ(got.err, "kestrel-eirp: 2 of 2 rows failed; see the error column\n");
    EXPECT_EQ(files(), std::set<std::string>{"sites.csv"}); // no partial record left
}

// Each transmitter's record says where it stands at its site, and what the site adds up to:
// each of three is compliant alone, but not the three together.
TEST_F(records, a_transmitter_record_names_its_site_and_the_sites_total) {
    // At 12 m the public threshold is 2,513.27 W, so 1000 W gives 0.398 and 700 W gives 0.279. The
    // total is 2700 / 2513.27 = 1.0743, which is rounded up and shown as 1.075.
    write("sites.csv", "site,range,acc,dir,h,eirp,Sector,Operator\n"
                       "Hilltop,1,1,1,12,1000,A,Radio One\n"
                       "Lone,1,1,1,12,100,,\n"
                       "Hilltop,1,1,1,12,1000,B,Radio One\n"
                       "Hilltop,1,1,1,12,700,C,Radio Two\n");
    const process_outcome got =
        run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum.csv"});
    ASSERT_EQ(got.status, 0) << got.err;
    const char* files_of_hilltop[] = {"out/Hilltop.pdf", "out/Hilltop-2.pdf", "out/Hilltop-3.pdf"};
    // Lone is row 2, so Hilltop's transmitters 1, 2 and 3 stand in rows 1, 3 and 4.
    const char* rows[] = {"row 1", "row 3", "row 4"};
    for (int i = 0; i < 3; ++i) {
        const std::string text = record_text(files_of_hilltop[i]);
        // Position and total are on each of the three records, although the first is for a row
        // that comes before the others in the file.
        EXPECT_NE(text.find(tools::squeezed(std::to_string(i + 1) +
                                            " of 3 transmitters at Hilltop; site total 1.075 "
                                            "(public): assess further")),
                  std::string::npos)
            << files_of_hilltop[i] << text;
        EXPECT_NE(text.find(tools::squeezed(rows[i])), std::string::npos) << text;
        EXPECT_NE(text.find("Verdictcompliantcompliant"), std::string::npos) << text;
        // The columns this program does not read, under their own names.
        EXPECT_NE(text.find(tools::squeezed(std::string("Sector ") + "ABC"[i])), std::string::npos)
            << text;
        EXPECT_NE(text.find("Operator"), std::string::npos) << text;
    }
    // A site with a single transmitter is counted in the same way.
    EXPECT_NE(record_text("out/Lone.pdf").find("1of1transmitters"), std::string::npos);

    // The rows, the summary and the records' site totals are the same whatever --jobs (the
    // records' times differ).
    const std::string summary = slurp(work() / "sum.csv");
    for (const char* jobs : {"2", "7", "16"}) {
        // Folder and summary carry the number of jobs in their names, so the passes need no
        // --overwrite and the first run's files stay for comparison.
        const std::string folder = std::string("out") + jobs;
        const std::string sum = std::string("sum") + jobs + ".csv";
        const process_outcome again = run(
            {"--batch", "sites.csv", "--records", folder, "--site-summary", sum, "--jobs", jobs});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, got.out) << "--jobs " << jobs;
        EXPECT_EQ(slurp(work() / sum), summary) << "--jobs " << jobs;
        EXPECT_NE(record_text(folder + "/Hilltop-3.pdf")
                      .find(tools::squeezed("3 of 3 transmitters at Hilltop; site total 1.075 "
                                            "(public): assess further")),
                  std::string::npos)
            << "--jobs " << jobs;
    }
}

// Hilltop's three transmitters, each compliant alone, with the columns a site's record
// carries, and a site of one.
const std::string hilltop_sites = "site,sector,band,range,acc,dir,f,h,asl,alpha,obw,eirp\n"
                                  "Hilltop,A,VHF,1,1,1,,12,,,,2000\n"
                                  "Lone,,,1,1,1,,12,,,,100\n"
                                  "Hilltop,B,SHF,3,1,2,,12,-13,6,8,46 dBm\n"
                                  "Hilltop,C,UHF 900,2,1,1,900,12,,,,61.8 dBm\n";

// The text of one page, in its layout and without its spaces.
std::string page_text(const fs::path& pdf, int page) {
    // -f and -l name the same page, counted from 1, so the text ends with that page.
    int status = 0;
    return tools::squeezed(
        tools::run({"pdftotext", "-layout", "-enc", "UTF-8", "-f", std::to_string(page), "-l",
                    std::to_string(page), pdf.string(), "-"},
                   status));
}

// The sites folder holds one record for each site, beside the records of the rows. Rows keep the
// numbers they have in the CSV, so Hilltop's are 1, 3 and 4.
TEST_F(records, a_site_record_lists_every_transmitter_and_the_sites_total) {
    write("sites.csv", hilltop_sites);
    const process_outcome got =
        run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum.csv"});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(files(),
              (std::set<std::string>{"sites.csv", "sum.csv", "out/Hilltop.pdf", "out/Hilltop-2.pdf",
                                     "out/Hilltop-3.pdf", "out/Lone.pdf", "out/sites/Hilltop.pdf",
                                     "out/sites/Lone.pdf"}));
    const std::string site = record_text("out/sites/Hilltop.pdf");
    // Each row with its record, its carried columns, EIRP, thresholds, rounded-up ratios and
    // verdicts, the occupational figures on the line below.
    for (const char* row : {"1Hilltop.pdfAVHF2,000public2,513.270.7958compliant",
                            "3Hilltop-2.pdfBSHF39.81072public46,703.450.0008525compliant",
                            "4Hilltop-3.pdfCUHF9001,513.562public5,654.870.2677compliant",
                            "(61.8dBm)occupational28,274.330.05354compliant"}) {
        EXPECT_NE(site.find(row), std::string::npos) << row << '\n' << site;
    }
    EXPECT_NE(site.find("RowRecordsectorbandEIRP(W)"), std::string::npos) << site;
    // 0.79577 + 0.00085 + 0.26766 = 1.06428, rounded up to 1.065. This is above 1 although each of
    // the three parts is below it.
    EXPECT_NE(site.find("Sitetotalpublic1.065assessfurther"), std::string::npos) << site;
    EXPECT_NE(site.find("occupational0.2129compliant"), std::string::npos) << site;
    EXPECT_NE(site.find("'sites.csv',3transmitters"), std::string::npos) << site;
    EXPECT_NE(site.find("Nonotes."), std::string::npos) << site;
    EXPECT_NE(site.find(tools::squeezed("Kestrel " KESTREL_VERSION)), std::string::npos);
    EXPECT_TRUE(tools::pages_numbered((work() / "out/sites/Hilltop.pdf").string()));
    // The transmitters' records point to the site, whose whole fails.
    const char* transmitters[] = {"out/Hilltop.pdf", "out/Hilltop-2.pdf", "out/Hilltop-3.pdf"};
    // The total on the transmitters' records has to be the figure of the site's record, and they
    // name that record by its path within the records folder.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(record_text(transmitters[i])
                      .find(tools::squeezed(std::to_string(i + 1) +
                                            " of 3 transmitters at Hilltop; site total 1.065 "
                                            "(public): assess further")),
                  std::string::npos)
            << transmitters[i];
        EXPECT_NE(record_text(transmitters[i]).find("siterecordsites/Hilltop.pdf"),
                  std::string::npos)
            << transmitters[i];
    }
    // A site of one has its record too: the one file that says so when its transmitter's
    // record could not be written.
    EXPECT_NE(record_text("out/sites/Lone.pdf").find("2Lone.pdf100public"), std::string::npos);

    // Identified for an archive as the transmitters' records are.
    int status = 0;
    const std::string pdf = (work() / "out/sites/Hilltop.pdf").string();
    const std::string meta = tools::run({"pdfinfo", "-meta", pdf}, status);
    // The last entries look into the stored inputs: the record says that it is a site's, and row 3
    // of the CSV carries sector B.
    for (const char* item :
         {"<pdfaid:part>1</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>",
          "EIRP threshold site record: Hilltop</rdf:li>", "<rdf:li>en</rdf:li>",
          "<xmpMM:DocumentID>uuid:", "<pdf:Keywords>", "<kestrel:digest>", "<kestrel:build>",
          "kind=site", "row.3.field.sector=B"}) {
        EXPECT_NE(meta.find(item), std::string::npos) << item;
    }
    EXPECT_TRUE(tools::fonts(pdf).not_embedded.empty());
    const std::string checked = tools::run({"qpdf", "--check", pdf}, status);
    EXPECT_EQ(status, 0) << checked;
    EXPECT_NE(checked.find("No syntax or stream encoding errors"), std::string::npos) << checked;
    // --verify recognises a site record and declines it with status 2 and a message of its own,
    // unlike a file that is no Kestrel record.
    const process_outcome verified = run({"--verify", "out/sites/Hilltop.pdf"});
    EXPECT_EQ(verified.status, 2);
    EXPECT_NE(verified.err.find("is a site record"), std::string::npos) << verified.err;
}

// A last row whose quote never closes is one of its site's, which fails with it: on the
// site's record, the summary and its other transmitter's record alike.
TEST_F(records, an_unterminated_last_row_counts_at_its_site) {
    write("sites.csv", "site,range,acc,dir,h,eirp\nHilltop,1,1,1,12,100\nHilltop,1,1,1,12,\"100\n");
    const process_outcome got =
        run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum.csv"});
    EXPECT_EQ(got.status, 1) << got.err;
    // With one row unreadable the totals stay empty, and both verdicts are "assess further", even
    // though the row that can be read has only 100 W against a threshold of 2,513.27 W.
    EXPECT_NE(
        slurp(work() / "sum.csv").find("Hilltop,2,,,assess further,assess further,1 row failed"),
        std::string::npos);
    // The failed row keeps its place in the table, with "none" for its record and the error in
    // place of its figures.
    const std::string site = record_text("out/sites/Hilltop.pdf");
    EXPECT_NE(site.find("2noneaquotedfieldopenedonline3isnotclosed"), std::string::npos) << site;
    EXPECT_NE(site.find("Sitetotalpublicnotknownassessfurther"), std::string::npos) << site;
    EXPECT_NE(site.find("1rowfailed"), std::string::npos) << site;
    // The row that succeeded has its record, but that record cannot give a total either.
    EXPECT_NE(record_text("out/Hilltop.pdf")
                  .find(tools::squeezed("1 of 2 transmitters at Hilltop; site total not known: "
                                        "assess further (public), assess further (occupational)")),
              std::string::npos);
}

// Site records have a folder of their own, which no transmitter record's name can reach,
// and are checked before anything is written as the transmitters' are.
TEST_F(records, site_records_never_meet_a_transmitter_record) {
    // The slash in "sites/Hilltop" becomes an underscore, so a transmitter's record stays directly
    // in out/. The site called sites gives out/sites.pdf, which differs from the folder out/sites
    // by its ending.
    write("sites.csv", "site,range,acc,dir,h,eirp\n"
                       "sites/Hilltop,1,1,1,12,100\n"
                       "Hilltop,1,1,1,12,100\n"
                       "sites,1,1,1,12,100\n"
                       "../Hilltop,1,1,1,12,100\n"
                       ",1,1,1,12,100\n");
    const process_outcome got =
        run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum.csv"});
    ASSERT_EQ(got.status, 0) << got.err;
    // A row without a site is its own record; the stems that collide take suffixes in the
    // order the sites first appear.
    EXPECT_EQ(files(), (std::set<std::string>{
                           "sites.csv", "sum.csv", "out/sites_Hilltop.pdf", "out/Hilltop.pdf",
                           "out/sites.pdf", "out/Hilltop-2.pdf", "out/row-5.pdf",
                           "out/sites/sites_Hilltop.pdf", "out/sites/Hilltop.pdf",
                           "out/sites/sites.pdf", "out/sites/Hilltop-2.pdf"}));
    // Hilltop comes first in the CSV and keeps the plain name; "../Hilltop" ends up with the same
    // stem and takes -2.
    EXPECT_NE(record_text("out/sites/Hilltop.pdf").find("SiteHilltop"), std::string::npos);
    EXPECT_NE(record_text("out/sites/Hilltop-2.pdf").find("Site../Hilltop"), std::string::npos);

    // The same command again finds the records of the first run and is refused before it prints a
    // row.
    const process_outcome again =
        run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum.csv"});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.out, "");
    // Everything is cleared but for one site record, so the refusal below can come only from the
    // check of out/sites. The folder is made first because write() makes none.
    fs::remove_all(work() / "out");
    fs::create_directories(work() / "out/sites");
    write("out/sites/sites.pdf", "old");
    const process_outcome refused =
        run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum2.csv"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "kestrel-eirp: 1 record would replace a file in 'out/sites': "
                           "sites.pdf; give --overwrite to replace it. Nothing was written\n");
    // Neither a transmitter's record nor sum2.csv appears: the refusal comes before the summary is
    // opened.
    EXPECT_EQ(files(), (std::set<std::string>{"sites.csv", "sum.csv", "out/sites/sites.pdf"}));
    EXPECT_EQ(run({"--batch", "sites.csv", "--records", "out", "--site-summary", "sum.csv",
                   "--overwrite"})
                  .status,
              0);
    EXPECT_NE(slurp(work() / "out/sites/sites.pdf"), "old");
}

// A long site runs to more pages, its table's header on each, every row on one of them;
// on US Letter, inside the margin.
TEST_F(records, a_site_of_forty_transmitters_continues_its_table_on_the_next_pages) {
    std::string csv = "site,sector,range,acc,dir,f,h,eirp\n";
    // The frequencies run from 400 to 1570 MHz in steps of 30, within the 400 to 2000 MHz of range
    // 2. Sector and EIRP differ in every row.
    for (int i = 0; i < 40; ++i) {
        csv += "Ridge,S" + std::to_string(i) + ",2,1,1," + std::to_string(400 + (30 * i)) + ",12," +
               std::to_string(10 + i) + "\n";
    }
    write("ridge.csv", csv);
    const process_outcome got = run({"--batch", "ridge.csv", "--records", "out", "--site-summary",
                                     "sum.csv", "--solve", "h", "--paper", "letter"});
    ASSERT_EQ(got.status, 0) << got.err;
    const fs::path pdf = work() / "out/sites/Ridge.pdf";
    const int pages = tools::pages(pdf.string());
    // Stops the test when the table fits one page, since nothing below would then look at a
    // continuation.
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(tools::pages_numbered(pdf.string()));
    std::string all;
    for (int k = 1; k <= pages; ++k) {
        const std::string page = page_text(pdf, k);
        EXPECT_NE(page.find("RowRecordsectorEIRP(W)"), std::string::npos) << "page " << k;
        // Compares two truths: the words have to be on every page after the first and must not be
        // on the first.
        EXPECT_EQ(page.find("siterecord,continued") != std::string::npos, k > 1) << k;
        all += page;
    }
    // Each row once, with its sector and its record, in row order.
    std::size_t at = 0;
    // The search starts where the last row ended, so a row out of order is not found. The first
    // record has no suffix: row 1 reads "1Ridge.pdfS0" and row 2 "2Ridge-2.pdfS1".
    for (int i = 0; i < 40; ++i) {
        const std::string row = std::to_string(i + 1) +
                                (i == 0 ? "Ridge.pdf" : "Ridge-" + std::to_string(i + 1) + ".pdf") +
                                "S" + std::to_string(i);
        const std::size_t found = all.find(row, at);
        ASSERT_NE(found, std::string::npos) << row;
        at = found + row.size();
    }
    // Searched from the end of the last row, so the total has to come after the whole table.
    EXPECT_NE(all.find("Sitetotalpublic", at), std::string::npos);
    // This column is there because of --solve h.
    EXPECT_NE(all.find("Min.h(m)"), std::string::npos);

    int status = 0;
    EXPECT_NE(tools::run({"pdfinfo", pdf.string()}, status).find("(letter)"), std::string::npos);
    const double margin = 12.0 / 25.4 * 72.0;
    const std::vector<tools::word_box> words = tools::word_boxes(pdf.string());
    // Letter is 612 by 792 pt and the margin 34.016 pt, so a word may reach x = 577.98 and y =
    // 757.98.
    for (const tools::word_box& w : words) {
        EXPECT_GE(std::min(w.x_min, w.y_min), margin) << w.element;
        EXPECT_LE(w.x_max, 612 - margin) << w.element;
        EXPECT_LE(w.y_max, 792 - margin) << w.element;
    }
    // Forty rows need far more than 400 words; without this, an empty list would pass the loop.
    EXPECT_GT(words.size(), 400U);
}

// Masks the time the records show, which is the run's own.
std::string without_time(std::string text) {
    // Static, so the expression is compiled once for all the texts that pass through here.
    static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    return std::regex_replace(text, time, "TIME");
}

TEST_F(records, site_records_are_the_same_at_any_number_of_jobs) {
    std::string csv = hilltop_sites;
    // i % 4 deals the rows out in turn to Site 0 to Site 3, three for each, so the rows of a site
    // do not stand together in the CSV.
    for (int i = 0; i < 12; ++i) {
        csv +=
            "Site " + std::to_string(i % 4) + ",X,,1,1,1,,12,,,," + std::to_string(300 + i) + "\n";
    }
    write("sites.csv", csv);
    std::string first_out, first_summary;
    std::map<std::string, std::string> first_texts;
    for (const char* jobs : {"1", "7"}) {
        const std::string folder = std::string("j") + jobs;
        const process_outcome got = run({"--batch", "sites.csv", "--records", folder,
                                         "--site-summary", folder + ".csv", "--jobs", jobs});
        ASSERT_EQ(got.status, 0) << got.err;
        std::map<std::string, std::string> texts;
        // The walk goes into the sites folder too, so both kinds of record are compared. Names
        // relative to the pass's own folder make the keys the same in both passes.
        for (const auto& entry : fs::recursive_directory_iterator(work() / folder)) {
            if (entry.is_regular_file()) {
                // entry.path() is absolute here, and joining it to work() inside record_text()
                // leaves it as it is.
                texts[fs::relative(entry.path(), work() / folder).string()] =
                    without_time(record_text(entry.path()));
            }
        }
        EXPECT_EQ(texts.size(), 4U + 12U + 6U); // 4 + 12 transmitters, 6 sites
        // The first pass has nothing to compare with and only keeps its results; the second is
        // held against them.
        if (first_texts.empty()) {
            first_out = got.out;
            first_summary = slurp(work() / (folder + ".csv"));
            first_texts = texts;
            continue;
        }
        EXPECT_EQ(got.out, first_out);
        EXPECT_EQ(slurp(work() / (folder + ".csv")), first_summary);
        EXPECT_EQ(texts, first_texts);
    }
}

// A site record that cannot be written is said, counted in the summary's notes and fails
// the run as a transmitter's record does; the writes after it go on.
TEST_F(records, a_site_record_that_cannot_be_written_is_reported_and_counted) {
    write("sites.csv", "site,range,acc,dir,h,eirp\nA,1,1,1,12,100\nB,1,1,1,13,100\n");
    run_settings full;
    full.file_size_limit = 16384; // below any record, above the CSV and the summary
    // A failed run leaves no record behind, so the second pass finds no name taken. It writes
    // sum.csv again without needing --overwrite.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const process_outcome got = run({"--batch", "sites.csv", "--records", "out",
                                         "--site-summary", "sum.csv", "--jobs", jobs},
                                        full);
        EXPECT_EQ(got.status, 1);
        // The messages are compared as a whole, so A has to come before B with one job and with
        // three.
        EXPECT_EQ(got.err,
                  "kestrel-eirp: site record not written: out/sites/A.pdf: File too large\n"
                  "kestrel-eirp: site record not written: out/sites/B.pdf: File too large\n"
                  "kestrel-eirp: 2 of 2 rows failed; see the error column\n"
                  "kestrel-eirp: 2 site records not written; see the site summary's notes\n");
        // Two records are missing for each site: its transmitter's and its own. The ratios do not
        // depend on them: 100 W against 2,513.27 W gives 0.0398.
        EXPECT_EQ(slurp(work() / "sum.csv"),
                  "site,transmitters,total_exposure_ratio_public,total_exposure_ratio_occupational,"
                  "public_verdict,occupational_verdict,notes\n"
                  "A,1,0.039788735772973836,0.007957747154594767,compliant,compliant,"
                  "2 records not written\n"
                  "B,1,0.032883252704937055,0.006576650540987411,compliant,compliant,"
                  "2 records not written\n");
        EXPECT_EQ(files(), (std::set<std::string>{"sites.csv", "sum.csv"}));
    }
}

TEST_F(records, qt_is_loaded_only_for_a_record) {
    // The dynamic loader names each library it loads.
    run_settings traced;
    // With this value glibc's loader writes the names of the files it loads to standard error,
    // which run() captures.
    traced.environment = {{"LD_DEBUG", "files"}};
    const std::vector<std::string> request{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12"};
    const process_outcome plain = run(request, traced);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err.find("libQt6"), std::string::npos);
    write("sites.csv", "range,acc,dir,h\n1,1,1,12\n");
    // A batch without --records is held to the same rule as a single calculation.
    EXPECT_EQ(run({"--batch", "sites.csv"}, traced).err.find("libQt6"), std::string::npos);
    const process_outcome recorded = run(with(request, {"--record", "x.pdf"}), traced);
    EXPECT_EQ(recorded.status, 0);
    // The counterpart to the checks above: it shows that the trace does name Qt when the library
    // is loaded.
    EXPECT_NE(recorded.err.find("libQt6Gui"), std::string::npos);
}

TEST_F(records, a_program_without_its_module_computes_but_writes_no_record) {
    // A copy of the program away from the build tree: its module is nowhere to be found.
    const fs::path lone = root_ / "bin" / "kestrel-eirp";
    fs::create_directories(lone.parent_path());
    // Only the program is copied, not the module it loads for records.
    fs::copy_file(KESTREL_EIRP, lone);
    const std::vector<std::string> request{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12"};
    run_settings settings;
    settings.program = lone.string();
    const process_outcome plain = run(request, settings);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "General public: 2,513.27 W\nOccupational: 12,566.37 W\n");

    const process_outcome recorded = run(with(request, {"--record", "x.pdf"}), settings);
    EXPECT_EQ(recorded.status, 2);
    // The calculation does not need the module, so the results are printed before the record
    // fails.
    EXPECT_EQ(recorded.out, plain.out);
    EXPECT_EQ(recorded.err, "kestrel-eirp: no record written: cannot load the record module: "
                            "kestrel-record.so not found\n");

    write("sites.csv", "site,range,acc,dir,h\nA,1,1,1,12\n");
    // A batch with records differs: it ends before the first row is printed and before the folder
    // is made.
    const process_outcome batch = run({"--batch", "sites.csv", "--records", "out"}, settings);
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(files(), std::set<std::string>{"sites.csv"});
    EXPECT_FALSE(fs::exists(work() / "out"));
}

TEST_F(records, missing_pictures_are_framed_notes_and_said_once) {
    // The program and its module as installed, without the window's pictures.
    const fs::path program = root_ / "bin" / "kestrel-eirp";
    // KESTREL_MODULE_FROM_PROGRAM is joined to the program's folder, so it has to be a relative
    // path; lexically_normal() folds its ".." without asking the disk, where the folders do not
    // exist yet.
    const fs::path module =
        (root_ / "bin" / KESTREL_MODULE_FROM_PROGRAM / "kestrel-record.so").lexically_normal();
    fs::create_directories(program.parent_path());
    fs::create_directories(module.parent_path());
    fs::copy_file(KESTREL_EIRP, program);
    fs::create_symlink(KESTREL_RECORD_MODULE, module);
    run_settings settings;
    settings.program = program.string();
    // Without this, run() would remove the very line that is compared below.
    settings.picture_note = true;
    write("sites.csv", "site,range,acc,dir,h\nA,1,1,1,12\nB,1,1,1,13\nC,1,1,1,14\n");
    const process_outcome got =
        run({"--batch", "sites.csv", "--records", "out", "--jobs", "2"}, settings);
    EXPECT_EQ(got.status, 0);
    // The ".." stays in the path, because the message prints it that way and is compared to the
    // letter.
    const std::string missing = (root_ / "bin" / "../share/kestrel/pictures").string();
    // Three records were made with two jobs, yet the whole of standard error is this one line.
    EXPECT_EQ(got.err,
              picture_note + missing + "': records show a framed note in place of each sketch\n");
    EXPECT_EQ(tools::pages((work() / "out/B.pdf").string()), 1);
    const std::string text = record_text("out/B.pdf");
    EXPECT_NE(text.find("acc1.bmp:missing"), std::string::npos);
    EXPECT_NE(text.find("dir1.bmp:missing"), std::string::npos);
}

// The message is given without the program's name in front, which the test adds.
struct usage_case {
    std::vector<std::string> args;
    std::string message;
};

// Makes a failing case show the message it expected.
void PrintTo(const usage_case& c, std::ostream* os) {
    *os << c.message;
}

// Separate from single_record because its parameter is of another type.
class record_usage : public records, public testing::WithParamInterface<usage_case> {};

TEST_P(record_usage, is_refused_with_status_2_and_nothing_written) {
    // Written for every case, so a batch case fails for its options and not for want of an input
    // file, and the expected set of files is the same throughout.
    write("sites.csv", "range,acc,dir,h\n1,1,1,12\n");
    const process_outcome got = run(GetParam().args);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    // The message has to be the whole first line of standard error; further lines may follow it.
    EXPECT_EQ(got.err.rfind("kestrel-eirp: " + GetParam().message + "\n", 0), 0U) << got.err;
    EXPECT_EQ(files(), std::set<std::string>{"sites.csv"});
}

// --overwrite and --locale are refused in a batch only while --records is missing, whereas --site
// and --record are refused in any batch. An empty name and "-" get the same answer from --record.
INSTANTIATE_TEST_SUITE_P(
    options, record_usage,
    testing::Values(
        usage_case{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--site", "A"},
                   "--site goes with --record, the record it names"},
        usage_case{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--overwrite"},
                   "--overwrite goes with --record or --records"},
        usage_case{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--record", ""},
                   "--record needs a file name: the results go to standard output"},
        usage_case{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--record", "-"},
                   "--record needs a file name: the results go to standard output"},
        usage_case{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--records", "out"},
                   "--records goes with --batch"},
        usage_case{{"--batch", "sites.csv", "--record", "x.pdf"},
                   "--record writes the record of one calculation: with --batch, --records DIR "
                   "writes one for each row"},
        usage_case{{"--batch", "sites.csv", "--records", ""}, "--records needs a folder name"},
        usage_case{{"--batch", "sites.csv", "--overwrite"},
                   "--overwrite cannot be combined with --batch without --records"},
        usage_case{{"--batch", "sites.csv", "--locale", "de_DE"},
                   "--locale cannot be combined with --batch without --records"},
        usage_case{{"--batch", "sites.csv", "--records", "out", "--locale", "xx_YY"},
                   "unknown locale 'xx_YY'"},
        usage_case{{"--batch", "sites.csv", "--records", "out", "--site", "A"},
                   "--site cannot be combined with --batch"}));

TEST_F(records, a_batch_record_folder_that_cannot_be_made_is_status_2) {
    write("sites.csv", "range,acc,dir,h\n1,1,1,12\n");
    // A regular file stands where the parent folder would have to be, so making taken/out fails
    // whoever runs the test.
    write("taken", "a file");
    const process_outcome got = run({"--batch", "sites.csv", "--records", "taken/out"});
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    // Only the start is compared, since the reason after the colon comes from the system.
    EXPECT_EQ(got.err.rfind("kestrel-eirp: cannot make the records folder 'taken/out': ", 0), 0U)
        << got.err;
}

} // namespace
