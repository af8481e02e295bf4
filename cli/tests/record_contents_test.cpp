// What a single calculation's record holds for a regulator, read back with the poppler tools
// and qpdf: the installation data, the EIRP's parts, the paper and its margin, the archival
// identification, the characters no font has; and --verify on records and other files.
#include "pdf_tools.hpp"
#include "process_outcome.hpp"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrel::cli::testing_process::process_outcome;
using kestrel::cli::testing_process::slurp;
namespace tools = kestrel::pdf_tools;

// Runs the built program as a child process in a scratch folder, then reads back the PDFs it
// leaves and checks their text, metadata, fonts and page geometry. A test calls run(), which
// redirects the child's streams into files and returns its exit status with both texts; text() or
// a tools:: call then reads the record. These methods share root_, which SetUp has to make before
// they are used and TearDown removes. The child works in root_, so "f.pdf" among the arguments and
// file("f.pdf") in the test mean the same file.
class record_contents : public testing::Test {
protected:
    void SetUp() override {
        // The counter tells apart the tests of one process, and the process id tells apart
        // processes running at once. The third test of process 4711 gets
        // kestrel-record-contents-4711-2, because count++ yields the value before the increment.
        static std::atomic<int> count{0};
        root_ =
            fs::temp_directory_path() / ("kestrel-record-contents-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(count++));
        // Process ids are reused, so a folder may remain from an earlier run that was cut short;
        // its files would pass for this test's output.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Only builds the path, so it serves for files still to be written as well as for those to
    // read back.
    std::string file(const std::string& name) const { return (root_ / name).string(); }

    // The outcome holds copies of both texts, so it stays valid after a later run() truncates the
    // stream files. Extra environment variables are given as name and value pairs.
    process_outcome run(const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) const {
        const std::string out = file("stdout");
        const std::string err = file("stderr");
        const pid_t child = ::fork();
        if (child == 0) {
            // Set after the fork, the variables reach the program through execv and leave the
            // test's own environment as it was.
            for (const auto& [name, value] : env) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            // O_TRUNC matters because one test may run the program several times: without it a
            // short output would keep the tail of a longer one before it.
            const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd_out, STDOUT_FILENO);
            ::dup2(fd_err, STDERR_FILENO);
            // _exit leaves without running exit handlers or flushing stdio buffers copied from the
            // parent, which would otherwise print the test's pending output twice. Status 126
            // marks a failed chdir and 127 a failed execv.
            if (::chdir(root_.c_str()) != 0) {
                ::_exit(126);
            }
            // The vector holds pointers into the strings of args, not copies. They stay valid up
            // to execv, since the child has its own image of the parent's memory.
            std::vector<char*> argv{const_cast<char*>(KESTREL_EIRP)};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            // execv finds the end of the list by this null pointer.
            argv.push_back(nullptr);
            ::execv(KESTREL_EIRP, argv.data());
            ::_exit(127);
        }
        // The files are read only after the child has ended, so its output is complete by then.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal gives -1, which no test expects, so a crash cannot pass for a
        // refusal with status 1 or 2.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }

    // The record's text in its layout, a table row one line, without its spaces.
    std::string text(const std::string& pdf) const {
        // The tool's status is not looked at here; a record that could not be read shows up as a
        // missing string in the caller's search.
        int status = 0;
        return tools::squeezed(
            tools::run({"pdftotext", "-layout", "-enc", "UTF-8", file(pdf), "-"}, status));
    }

    fs::path root_;
};

// A request without an EIRP, so that a test can add --eirp, or --tx-power with --gain, or leave it
// out. The 13 for --asl is typed without its minus and read as -13, which the first test looks for
// on the record.
const std::vector<std::string> rooftop{"--range", "1",  "--acc",   "1", "--dir", "2", "--h", "12",
                                       "--asl",   "13", "--alpha", "5", "--obw", "10"};

// The first list is taken by value, so the shared request stays unchanged and calls can be nested.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(record_contents, fields_are_listed_under_their_names_and_the_assessor_is_the_author) {
    const process_outcome r =
        run(with(rooftop, {"--record", "f.pdf", "--site", "Hilltop", "--field", "Site ID=HT-04",
                           "--field", "Azimuth=120 deg", "--field", "Assessor=Jane Roe", "--field",
                           "Organisation=Northern Masts Ltd", "--h2", "5"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string t = text("f.pdf");
    // The strings have no spaces because text() removes them: the field "Site ID=HT-04" becomes a
    // row with name and value side by side, "SiteIDHT-04".
    for (const char* shown :
         {"SiteIDHT-04", "Azimuth120deg", "AssessorJaneRoe", "OrganisationNorthernMastsLtd",
          // given but not read, and the sign the request added
          "--h2isignored", "Atyped\u201C13\u201D,readas\u201C-13\u201D"}) {
        EXPECT_NE(t.find(shown), std::string::npos) << shown << '\n' << t;
    }
    int status = 0;
    // pdfinfo pads its labels with blanks, hence the " +". The line ends on both sides of the
    // pattern pin the whole value, so an author with anything added would fail.
    const std::string info = tools::run({"pdfinfo", file("f.pdf")}, status);
    EXPECT_TRUE(std::regex_search(info, std::regex("\nAuthor: +Jane Roe\n"))) << info;
}

// 58 dBm is 10^5.8 mW, or 630.957 W. The JSON figure is searched as a prefix, so further digits
// may follow it.
TEST_F(record_contents, an_eirp_from_power_gain_and_losses_is_shown_with_its_parts) {
    const process_outcome r = run(with(rooftop, {"--tx-power", "43dBm", "--gain", "17dBi", "--loss",
                                                 "2dB", "--json", "--record", "p.pdf"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // 43 + 17 - 2 = 58 dBm
    EXPECT_NE(r.out.find("\"eirp_w\": 630.957344480193"), std::string::npos) << r.out;
    const std::string t = text("p.pdf");
    for (const char* shown :
         {"P=43dBm", "G=17dBi", "L=2dB", "P+G\u2212L=58dBm", "630.9573444801932W=58dBm"}) {
        EXPECT_NE(t.find(shown), std::string::npos) << shown << '\n' << t;
    }
    // Watts without a unit, and no losses: 20 W + 3 dBi is 39.9 W.
    const process_outcome watts = run(with(rooftop, {"--tx-power", "20", "--gain", "3", "--json"}));
    // 3 dBi is a factor of 10^0.3 = 1.99526, and 20 W times that is 39.9052 W.
    EXPECT_NE(watts.out.find("\"eirp_w\": 39.9052"), std::string::npos) << watts.out;

    // Options that do not fit together end with status 2, values that cannot be read or are out of
    // range with status 1. The message needs to be only a part of stderr.
    struct refused {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    for (const refused& c : std::vector<refused>{
             {{"--eirp", "5000", "--tx-power", "43dBm", "--gain", "17"},
              2,
              "give the EIRP either with --eirp or with --tx-power and --gain, not both"},
             {{"--tx-power", "43dBm"}, 2, "--tx-power needs --gain"},
             {{"--gain", "17"}, 2, "--gain goes with --tx-power"},
             {{"--tx-power", "43dBm", "--gain", "x"}, 1, "--gain 'x' is not a number of dBi"},
             {{"--tx-power", "43dBm", "--gain", "17", "--loss", "-2"}, 1, "from 0 up"},
             {{"--tx-power", "lots", "--gain", "17"}, 1, "--tx-power:"},
         }) {
        SCOPED_TRACE(c.message);
        // Each refused request also asks for a record, so that the check on no.pdf can show that a
        // refusal writes nothing.
        const process_outcome refusal = run(with(with(rooftop, c.args), {"--record", "no.pdf"}));
        EXPECT_EQ(refusal.status, c.status) << refusal.err;
        EXPECT_NE(refusal.err.find(c.message), std::string::npos) << refusal.err;
        EXPECT_FALSE(fs::exists(root_ / "no.pdf"));
    }
}

// Every word inside a 12 mm margin, on A4 and on US Letter.
TEST_F(record_contents, both_papers_keep_everything_inside_a_12_mm_margin) {
    // An empty option list leaves --paper out, which makes A4 the expected default. The name is
    // the one pdfinfo prints in parentheses beside the page size.
    struct paper {
        std::vector<std::string> option;
        double width, height; // pt
        const char* name;
    };
    // A4 is 210 by 297 mm, and 210 / 25.4 * 72 = 595.276 pt; Letter is 8.5 by 11 inches, or 612 by
    // 792 pt.
    for (const paper& p :
         {paper{{}, 595.276, 841.89, "A4"}, paper{{"--paper", "letter"}, 612, 792, "letter"}}) {
        SCOPED_TRACE(p.name);
        // Enough notes and a long name for a second page.
        std::vector<std::string> args =
            with({"--range", "2", "--f", "300", "--acc", "1", "--dir", "1", "--h", "2", "--eirp",
                  "1e9", "--solve", "h", "--record", "paper.pdf", "--overwrite", "--site",
                  std::string(300, 'x') + " end"},
                 p.option);
        // The second pass writes paper.pdf again, which is why the arguments hold --overwrite. The
        // 300 MHz lies below range 2's lower limit of 400 and the height of 2 m is not above 3 m,
        // so the record has notes to show.
        const process_outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        int status = 0;
        const std::string info = tools::run({"pdfinfo", file("paper.pdf")}, status);
        EXPECT_NE(info.find(std::string("(") + p.name), std::string::npos) << info;
        EXPECT_TRUE(tools::pages_numbered(file("paper.pdf")));
        // 12 mm is 34.016 pt, so on A4 a word may reach x = 561.26 at most.
        const double margin = 12.0 / 25.4 * 72.0;
        const std::vector<tools::word_box> words = tools::word_boxes(file("paper.pdf"));
        for (const tools::word_box& w : words) {
            EXPECT_GE(w.x_min, margin);
            EXPECT_GE(w.y_min, margin);
            EXPECT_LE(w.x_max, p.width - margin);
            EXPECT_LE(w.y_max, p.height - margin) << w.element;
        }
        // An empty word list would pass the loop above without a single check, so the number of
        // words is tested too.
        EXPECT_GT(words.size(), 100U);
    }
    // An unknown paper and a --paper without a record are both misuse of the options, hence status
    // 2.
    EXPECT_EQ(run(with(rooftop, {"--record", "x.pdf", "--paper", "a3"})).status, 2);
    EXPECT_EQ(run(with(rooftop, {"--paper", "letter"})).status, 2); // goes with --record
}

// What an archive checks: PDF/A-1b identification, the output intent, the document's
// description and language, every font embedded, no encryption.
TEST_F(record_contents, is_identified_for_an_archive) {
    ASSERT_EQ(run(with(rooftop, {"--record", "a.pdf", "--field", "Assessor=A. Person"})).status, 0);
    int status = 0;
    // -meta prints the XMP packet as it is stored, so the elements are matched with their tags.
    // Where only an opening tag is given, the content is left open.
    const std::string meta = tools::run({"pdfinfo", "-meta", file("a.pdf")}, status);
    for (const char* item :
         {"<pdfaid:part>1</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>",
          "<dc:language><rdf:Bag><rdf:li>en</rdf:li>", "<rdf:li>A. Person</rdf:li>",
          "<xmpMM:DocumentID>uuid:", "<pdf:Keywords>", "<dc:description>", "<kestrel:record>"}) {
        EXPECT_NE(meta.find(item), std::string::npos) << item;
    }
    const std::string info = tools::run({"pdfinfo", file("a.pdf")}, status);
    EXPECT_NE(info.find("Encrypted:       no"), std::string::npos) << info;
    const tools::font_list fonts = tools::fonts(file("a.pdf"));
    // Without a font in the list, the check for fonts not embedded would hold for nothing.
    EXPECT_GE(fonts.count, 1);
    EXPECT_TRUE(fonts.not_embedded.empty());
    // These keys are searched in the raw file, which works only while the objects that hold them
    // are written uncompressed.
    const std::string bytes = slurp(file("a.pdf"));
    EXPECT_NE(bytes.find("/Type /OutputIntent"), std::string::npos);
    EXPECT_NE(bytes.find("/Lang (en)"), std::string::npos);
    EXPECT_NE(bytes.find("/ID ["), std::string::npos);
    // qpdf --check exits with 0 only when it has neither errors nor warnings to report.
    const std::string checked = tools::run({"qpdf", "--check", file("a.pdf")}, status);
    EXPECT_EQ(status, 0) << checked;
    EXPECT_NE(checked.find("No syntax or stream encoding errors"), std::string::npos) << checked;
}

TEST_F(record_contents, a_character_no_font_has_is_a_warning_and_named_on_the_record) {
    // U+10FFFD is a private-use code point, to which Unicode assigns no character. The run still
    // ends with 0: the site text keeps its other characters, and the record names the one that was
    // not drawn.
    const process_outcome r =
        run(with(rooftop, {"--record", "c.pdf", "--site", "Mast \U0010FFFD north"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("kestrel-eirp: warning: no installed font has U+10FFFD"),
              std::string::npos)
        << r.err;
    EXPECT_NE(text("c.pdf").find("Charactersnotdrawn"), std::string::npos);
    EXPECT_NE(text("c.pdf").find("U+10FFFD"), std::string::npos);
}

// A lone record whose characters its own faces hold starts fontconfig with those alone; it
// reads back as one painted with the system's whole configuration, word for word and box for
// box, with the same fonts and pictures. One that needs another font gets the system's.
TEST_F(record_contents, is_the_same_set_in_its_own_fonts_as_with_the_systems) {
    if (!tools::can_run() || !fs::exists("/etc/fonts/fonts.conf")) {
        GTEST_SKIP() << "poppler's tools or the system's fontconfig configuration are missing";
    }
    // Each site is a label for the failure trace and the text to set. The last one lies above
    // U+FFFF, so it takes two units in UTF-16.
    const std::vector<std::pair<const char*, std::string>> sites{
        {"ASCII", "Rooftop 12, Main Street"},
        {"Latin, Greek, Cyrillic", "Z\u00FCrich \u0141\u00F3d\u017A \u2013 "
                                   "\u0391\u03B8\u03AE\u03BD\u03B1 \u041C\u043E\u0441\u043A"},
        {"CJK", "\u6771\u4EAC\u30BF\u30EF\u30FC"},
        {"beyond the plane", "Mast \U0001F600"},
    };
    // The words' boxes, but for the time the record was made, which two runs may not share.
    const auto boxes = [&](const std::string& pdf) {
        int status = 0;
        const std::string listing = tools::run({"pdftotext", "-bbox", file(pdf), "-"}, status);
        EXPECT_EQ(status, 0);
        // What stands before <doc> is the listing's head, not the page's words. If <doc> is
        // missing the result is empty, and the search for "<word" below fails instead of two empty
        // listings comparing equal.
        const auto body = listing.find("<doc>");
        return std::regex_replace(body == std::string::npos ? "" : listing.substr(body),
                                  std::regex("<word[^>]*>[0-9]{4}-[0-9]{2}-[0-9]{2}T[^<]*</word>"),
                                  "(time)");
    };
    // The expression takes out an object number and its generation, such as "12  0", and $1 puts
    // back what followed them: the line's end, or the blanks and first digit of the next column.
    const auto listed = [&](const std::vector<std::string>& command) {
        int status = 0;
        const std::string out = tools::run(command, status);
        EXPECT_EQ(status, 0);
        // Without the object numbers, which follow the order the engine keeps its fonts in.
        return std::regex_replace(out, std::regex(" +[0-9]+ +0 *(\n|$| +[0-9])"), "$1");
    };
    for (const auto& [script, site] : sites) {
        SCOPED_TRACE(script);
        const std::vector<std::string> args =
            with(rooftop, {"--eirp", "2000", "--solve", "h", "--locale", "fr_FR", "--site", site});
        const process_outcome own = run(with(args, {"--record", "own.pdf", "--overwrite"}));
        // Both runs get the same request but for the file name; only this one has FONTCONFIG_FILE
        // set, so it is the reference the first is held against.
        const process_outcome system = run(with(args, {"--record", "system.pdf", "--overwrite"}),
                                           {{"FONTCONFIG_FILE", "/etc/fonts/fonts.conf"}});
        ASSERT_EQ(own.status, 0) << own.err;
        ASSERT_EQ(system.status, 0) << system.err;
        EXPECT_EQ(own.out, system.out);
        EXPECT_EQ(own.err, system.err);
        const std::string words = boxes("own.pdf");
        EXPECT_NE(words.find("<word"), std::string::npos);
        EXPECT_EQ(words, boxes("system.pdf"));
        EXPECT_EQ(listed({"pdffonts", file("own.pdf")}), listed({"pdffonts", file("system.pdf")}));
        EXPECT_EQ(listed({"pdfimages", "-list", file("own.pdf")}),
                  listed({"pdfimages", "-list", file("system.pdf")}));
    }
}

// Verification ends with 0 for a record that stands, 1 for one whose results do not follow from
// its inputs, and 2 for a file that is no record or cannot be read. The site holds both the typed
// characters \x01 and the byte 1 itself, which the escaping has to keep apart.
TEST_F(record_contents, verify_says_whether_a_record_stands) {
    // Free text with what XML and a line cannot hold, which the metadata escapes.
    ASSERT_EQ(run(with(rooftop, {"--eirp", "5000", "--solve", "h", "--site",
                                 "Mast 7\n<roof> & \\x01 \x01\t end", "--field", "Sector=2",
                                 "--record", "v.pdf"}))
                  .status,
              0);
    const process_outcome same = run({"--verify", "v.pdf"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("stands"), std::string::npos) << same.out;
    // Here the EIRP is not given but worked out from power and gain, and the check has to arrive
    // at the same one.
    const process_outcome parts =
        run(with(rooftop, {"--tx-power", "43dBm", "--gain", "17", "--record", "w.pdf"}));
    ASSERT_EQ(parts.status, 0) << parts.err;
    EXPECT_EQ(run({"--verify", "w.pdf"}).status, 0);

    // A copy whose stored inputs say h = 15 m: its results are not what they give.
    std::string bytes = slurp(file("v.pdf"));
    // The stored inputs can be found in the file's bytes only because the metadata is not
    // compressed.
    const std::size_t at = bytes.find("box.h=12\n");
    ASSERT_NE(at, std::string::npos);
    // Old and new text are both 9 bytes long, so later objects keep their offsets and the PDF's
    // cross-reference table still fits.
    bytes.replace(at, 9, "box.h=15\n");
    std::ofstream(file("edited.pdf"), std::ios::binary) << bytes;
    const process_outcome edited = run({"--verify", "edited.pdf"});
    EXPECT_EQ(edited.status, 1) << edited.out << edited.err;
    EXPECT_NE(edited.out.find("does not stand"), std::string::npos) << edited.out;
    // The figure quoted is the one stored for h = 12, which differs from what the edited h = 15
    // gives.
    EXPECT_NE(edited.out.find("result.eirp_public_w: the record has \"7985.767366886421\""),
              std::string::npos)
        << edited.out;

    // One file is a PDF without a record's metadata, the other holds an input line but is no PDF;
    // neither is enough to count as a record.
    std::ofstream(file("plain.pdf"), std::ios::binary) << "%PDF-1.4\n%%EOF\n";
    std::ofstream(file("notes.txt")) << "box.h=12\n";
    for (const char* other : {"plain.pdf", "notes.txt"}) {
        const process_outcome r = run({"--verify", other});
        EXPECT_EQ(r.status, 2) << other;
        EXPECT_NE(r.err.find("is not a Kestrel record"), std::string::npos) << r.err;
    }
    const process_outcome missing = run({"--verify", "missing.pdf"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read 'missing.pdf'"), std::string::npos);
}

} // namespace
