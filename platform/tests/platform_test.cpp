// The platform layer's behaviour that both systems must share.
#include "kestrel/environment.hpp"
#include "kestrel/fd_io.hpp"
#include "kestrel/file_open.hpp"
#include "kestrel/file_status.hpp"
#include "kestrel/local_time.hpp"
#include "kestrel/safe_file.hpp"
#include "kestrel/system_error.hpp"
#include "kestrel/temporary_file.hpp"
#include "kestrel/unique_fd.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::platform {
namespace {

namespace fs = std::filesystem;

// Checks file writes, scratch files, path queries, descriptor errors and zone offsets against the
// real file system and the process environment. Each test on this fixture works in an empty folder
// named after it, and judges what a write left there with contents() and names(), which use the
// standard library rather than the functions under test. Failures are expected as a return value
// together with an error text or errno, so many tests check both. The later fixture changes the
// process-wide TZ, and so saves and restores it around its test.
class platform_files : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("kestrel-platform-") + test->name());
        // Clears what a run that ended before TearDown may have left; the tests compare the whole
        // folder listing, so it must start empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A UTF-8 name inside the test's folder, as the other layers hand them over.
    std::string path(const std::string& name) const {
        // Going through char8_t makes fs::path read the bytes as UTF-8 whatever the system's
        // narrow encoding is. The generic form uses '/' everywhere, and a trailing slash, as in
        // "folder/", is kept.
        const std::u8string text =
            (dir_ / fs::path(std::u8string(name.begin(), name.end()))).generic_u8string();
        return {text.begin(), text.end()};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        // Directory order is unspecified, so the result can be compared directly only while at
        // most one entry is expected. Subfolders are listed but not entered.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::u8string name = entry.path().filename().u8string();
            all.emplace_back(name.begin(), name.end());
        }
        return all;
    }
    std::string contents(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, so a missing file shows up only
        // against a non-empty expectation.
        std::ifstream in(dir_ / fs::path(std::u8string(name.begin(), name.end())),
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// Bytes that text mode would change on Windows: a newline, a carriage return, a ^Z.
const std::string binary_bytes = std::string("a\nb\r\nc\x1A"
                                             "d\0e",
                                             10);

TEST_F(platform_files, a_safe_write_keeps_every_byte_and_replaces_only_when_asked) {
    // Non-ASCII, so that a name not passed on as UTF-8 shows.
    const std::string name = "r\xC3\xA9sultat.pdf";
    std::string error;
    ASSERT_TRUE(write_file_safely(path(name), binary_bytes, false, error)) << error;
    EXPECT_EQ(contents(name), binary_bytes);

    EXPECT_FALSE(write_file_safely(path(name), "new", false, error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(contents(name), binary_bytes);
    // The refused copy is gone: only the target is in the folder.
    EXPECT_EQ(names(), std::vector<std::string>{name});

    // The new text is shorter than the old one, so bytes left over from the previous file would
    // show in the comparison.
    ASSERT_TRUE(write_file_safely(path(name), "new", true, error)) << error;
    EXPECT_EQ(contents(name), "new");
    EXPECT_EQ(names(), std::vector<std::string>{name});

    // In pieces, empty ones among them, the file is the pieces one after another.
    const std::vector<std::string> pieces{"head\n", "", binary_bytes, "tail"};
    ASSERT_TRUE(write_file_safely(path(name), pieces, true, error)) << error;
    EXPECT_EQ(contents(name), "head\n" + binary_bytes + "tail");
    EXPECT_FALSE(write_file_safely(path(name), pieces, false, error));
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

// Made while it is written: the pieces as they come, and a maker that fails part-way
// leaves what was at the path, and no temporary file, behind.
TEST_F(platform_files, a_document_made_while_written_replaces_only_when_whole) {
    const std::string name = "summary.csv";
    std::string error;
    ASSERT_TRUE(write_file_safely(path(name), "old", false, error)) << error;
    std::size_t made = 0;
    std::string piece_text;
    // Each call hands over one piece and returns true; false ends the document. The fourth call
    // therefore adds nothing.
    const auto three = [&](std::string_view& piece) {
        if (made == 3) {
            return false;
        }
        // The view handed out points into this string, which is why it lives outside the lambda.
        // The pieces are "0", "1" followed by the binary bytes, and "2", which join to the text
        // expected below.
        piece_text = std::to_string(made) + (made == 1 ? binary_bytes : "");
        ++made;
        piece = piece_text; // the piece before is written by now: its text may change
        return true;
    };
    ASSERT_TRUE(write_file_safely(path(name), three, true, error)) << error;
    EXPECT_EQ(contents(name), "01" + binary_bytes + "2");

    bool first = true;
    const auto fails_second = [&](std::string_view& piece) {
        if (!first) {
            throw std::runtime_error("no memory for the next piece");
        }
        first = false;
        piece = "partial";
        return true;
    };
    // The maker's exception reaches the caller as it is, not turned into false and an error text.
    // It comes on the second call, after one piece was already accepted.
    EXPECT_THROW(write_file_safely(path(name), fails_second, true, error), std::runtime_error);
    EXPECT_EQ(contents(name), "01" + binary_bytes + "2");
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

TEST_F(platform_files, a_safe_write_that_cannot_start_leaves_nothing) {
    std::string error;
    EXPECT_FALSE(write_file_safely(path("missing/record.pdf"), "x", false, error));
    EXPECT_EQ(error, path("missing/record.pdf") + ": " + error_text(ENOENT));
    EXPECT_FALSE(write_file_safely(path("folder/"), "x", false, error));
    ASSERT_TRUE(write_file_safely(path("plain"), "x", false, error)) << error;
    // A file where a folder should be is named as such on both systems.
    EXPECT_FALSE(write_file_safely(path("plain/record.pdf"), "x", false, error));
    EXPECT_EQ(error, path("plain/record.pdf") + ": " + error_text(ENOTDIR));
    // Only the one successful write shows: the refused ones left no temporary file and did not
    // create the folder "missing".
    EXPECT_EQ(names(), std::vector<std::string>{"plain"});
}

TEST_F(platform_files, a_scratch_file_reads_back_and_goes_when_closed) {
    unique_fd fd(open_scratch_file(dir_.string(), "scratch"));
    ASSERT_TRUE(fd.valid()) << std::strerror(errno);
    std::string error;
    ASSERT_TRUE(write_all(fd.get(), binary_bytes, error)) << error;
    open_file_info info;
    ASSERT_TRUE(info_of(fd.get(), info));
    EXPECT_EQ(info.type, path_type::file);
    EXPECT_EQ(info.size, binary_bytes.size());
    ASSERT_TRUE(fd.close(error)) << error;
    EXPECT_TRUE(names().empty());
}

TEST_F(platform_files, types_and_identities_of_paths) {
    std::string error;
    ASSERT_TRUE(write_file_safely(path("a"), "1", false, error));
    ASSERT_TRUE(write_file_safely(path("b"), "2", false, error));
    fs::create_directory(dir_ / "sub");
    for (const auto& [name, want] : std::vector<std::pair<std::string, path_type>>{
             {"a", path_type::file}, {"sub", path_type::folder}, {"none", path_type::none}}) {
        // Starts at a value that no row expects, so a call that succeeds without setting the type
        // is caught.
        path_type type = path_type::other;
        // A path with nothing at it is an answer, path_type::none, and not a failure of the call.
        ASSERT_TRUE(type_at(path(name), type)) << name;
        EXPECT_EQ(type, want) << name;
        EXPECT_EQ(exists(path(name)), want != path_type::none) << name;
        EXPECT_EQ(is_folder(path(name)), want == path_type::folder) << name;
    }
    EXPECT_TRUE(is_folder(path("sub") + "/"));
    // Zero means yes here, unlike the bool queries above.
    EXPECT_EQ(folder_takes_files(path("sub")), 0);
    EXPECT_NE(folder_takes_files(path("none")), 0);

    // Windows gives every file the inode number 0: two files must still differ.
    const unique_fd a(open_to_read(path("a")));
    ASSERT_TRUE(a.valid());
    EXPECT_TRUE(same_file(path("a"), a.get()));
    EXPECT_FALSE(same_file(path("b"), a.get()));
    // The two texts differ but lead to one file, so comparing the path strings would not be
    // enough. The folder "sub" must exist for the ".." to resolve.
    EXPECT_TRUE(same_file(path("a"), path("sub/../a")));
    EXPECT_FALSE(same_file(path("a"), path("b")));
    EXPECT_FALSE(same_file(path("a"), path("none")));
}

TEST_F(platform_files, opening_a_folder_to_read_is_told_from_a_file) {
    fs::create_directory(dir_ / "sub");
    const unique_fd fd(open_to_read(path("sub"), true));
    // Either outcome is accepted: a descriptor that reports itself as a folder, or a refusal with
    // EISDIR.
    if (fd.valid()) {
        open_file_info info;
        ASSERT_TRUE(info_of(fd.get(), info));
        EXPECT_EQ(info.type, path_type::folder);
    } else {
        EXPECT_EQ(errno, EISDIR);
    }
    errno = 0;
    EXPECT_FALSE(unique_fd(open_to_read(path("none"))).valid());
    EXPECT_EQ(errno, ENOENT);
}

TEST(fd_io_errors, a_write_to_a_closed_descriptor_reports_why) {
    int fd = open_scratch_file(temporary_folder(), "closed");
    ASSERT_GE(fd, 0);
    std::string error;
    // The temporary owner closes the descriptor while the plain int keeps its number. Nothing may
    // open another descriptor before the write below, or the system could give out the same number
    // again.
    ASSERT_TRUE(unique_fd(fd).close(error));
    errno = 0;
    EXPECT_FALSE(write_all(fd, "lost", error));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(error.empty());
    std::array<char, 4> buffer{};
    EXPECT_FALSE(read_some(fd, buffer, error).has_value());
    EXPECT_EQ(errno, EBADF);
}

// The zone comes from TZ, in the POSIX form both C libraries read.
class zone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            // Copied, because the pointer from getenv may not outlive a later change to the
            // environment. An unset TZ leaves saved_ empty, which TearDown tells apart from a TZ
            // set to "".
            saved_ = tz;
        }
    }
    void TearDown() override {
        if (saved_) {
            set_environment("TZ", *saved_);
        } else {
            unset_environment("TZ");
        }
        // The C library keeps the zone it has read, so later tests would otherwise still see the
        // last one set here.
        reread_time_zone();
    }
    std::optional<std::string> saved_;
};

TEST_F(zone, the_offset_of_a_known_zone) {
    struct zone_case {
        const char* tz;
        long offset;
        int hour;
        int minute;
    };
    // POSIX counts hours west of UTC as positive, so the signs turn round: "-05:30" is 5 × 3600 +
    // 30 × 60 = 19800 seconds ahead, and "+03" is 10800 behind.
    for (const zone_case& c : {zone_case{"UTC0", 0, 0, 0}, zone_case{"XXX-05:30", 19'800, 5, 30},
                               zone_case{"YYY+03", -10'800, 21, 0}}) {
        ASSERT_TRUE(set_environment("TZ", c.tz));
        reread_time_zone();
        std::tm local{};
        // No case expects 1, so an offset left unset fails the comparison.
        long offset = 1;
        ASSERT_TRUE(local_time(86'400, local, offset)) << c.tz; // 1970-01-02T00:00Z
        EXPECT_EQ(offset, c.offset) << c.tz;
        EXPECT_EQ(local.tm_hour, c.hour) << c.tz;
        EXPECT_EQ(local.tm_min, c.minute) << c.tz;
        // Midnight UTC less three hours is 21:00 on the day before, so the zone behind UTC gives
        // the 1st; the other two stay on the 2nd.
        EXPECT_EQ(local.tm_mday, c.offset < 0 ? 1 : 2) << c.tz;
    }
}

} // namespace
} // namespace kestrel::platform
