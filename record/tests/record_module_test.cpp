// The record module as the command line uses it: found through this program's run path,
// loaded at run time, writing from several threads at once. This program links no Qt.
#include "kestrel/environment.hpp"
#include "kestrel/program_path.hpp"
#include "kestrel/record_writer.hpp"
#include "kestrel/shared_module.hpp"
#include "pdf_tools.hpp"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A 24-bit BMP of one colour, written by hand.
void write_bmp(const fs::path& path, int width, int height, unsigned char shade) {
    const int stride = ((width * 3) + 3) / 4 * 4;
    const int size = 54 + (stride * height);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size), shade);
    const auto put32 = [&](int at, int v) {
        for (int i = 0; i < 4; ++i) {
            bytes[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
        }
    };
    std::fill(bytes.begin(), bytes.begin() + 54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, stride * height);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
}

// The file the record module was loaded from; empty while it is not loaded.
std::string loaded_module() {
    return platform::loaded_module_file(record_module_name());
}

// Whether the file holds a whole PDF, where poppler cannot say more.
bool is_pdf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.rfind("%PDF-", 0) == 0 && all.find("%%EOF") != std::string::npos;
}

class module : public testing::Test {
protected:
    void SetUp() override {
        // The module must start Qt offscreen by itself, with no display and another platform
        // named, in a locale that Qt would make the program's own.
        platform::unset_environment("DISPLAY");
        platform::unset_environment("LC_ALL");
        platform::set_environment("QT_QPA_PLATFORM", "xcb");
        platform::set_environment("LANG", "C.UTF-8");
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            fs::temp_directory_path() / (std::string("kestrel-record-module-") + test->name() +
                                         "-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(fs::create_directories(folder_ / "pictures"));
        for (const char* name :
             {"acc1.bmp", "acc2.bmp", "acc3.bmp", "acc4a.bmp", "dir1.bmp", "dir2.bmp"}) {
            write_bmp(folder_ / "pictures" / name, 64, 52, 0xC0);
        }
    }
    void TearDown() override { fs::remove_all(folder_); }

    static record_data record(const std::string& site) {
        record_data d;
        d.site = site;
        d.timestamp = "2025-03-14T10:22:05+01:00";
        d.program_version = "1.0.0";
        d.codes = {3, 4, 2};
        d.values.h = 15;
        d.values.a = 4;
        d.values.asl = ratio_from_db(-16);
        d.values.alpha = radians_from_degrees(4);
        d.values.obw = radians_from_degrees(10);
        d.entries = {{"h", "height of the centre of radiation", "m", "15", 15},
                     {"a", "radius of the exclusion area", "m", "4", 4}};
        d.result = compute_thresholds(d.codes, d.values);
        d.public_text = format_eirp(d.result.eirp_public, d.conventions);
        d.occupational_text = format_eirp(d.result.eirp_occupational, d.conventions);
        d.eirp_w = 1500;
        d.public_verdict = "compliant";
        d.occupational_verdict = "compliant";
        d.ratio_public = 1500 / d.result.eirp_public;
        d.ratio_occupational = 1500 / d.result.eirp_occupational;
        return d;
    }

    record_target target(const std::string& name) const {
        return {(folder_ / name).string(), (folder_ / "pictures").string(), false};
    }

    fs::path folder_;
};

TEST_F(module, is_found_through_the_run_path_and_writes_a_record) {
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::string error;
    const std::optional<record_writer> writer = load_record_writer(error);
    ASSERT_TRUE(writer) << error;
    // Qt sets the C locale from LANG; this program's stays as it was.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
    ASSERT_TRUE(writer->write(record("Water tower"), target("one.pdf"), error)) << error;
    const std::string file = (folder_ / "one.pdf").string();
    EXPECT_TRUE(is_pdf(file));
    if (pdf_tools::can_run()) {
        EXPECT_EQ(pdf_tools::pages(file), 1);
        const std::string text = pdf_tools::squeezed(pdf_tools::text(file));
        EXPECT_NE(text.find("Watertower"), std::string::npos);
        EXPECT_NE(text.find("compliant"), std::string::npos);
        EXPECT_NE(text.find(pdf_tools::squeezed(record("").public_text)), std::string::npos);
    }

    // The module came from this build tree, next to this program.
    EXPECT_EQ(fs::canonical(loaded_module()).parent_path(),
              fs::canonical(platform::program_folder()));
}

TEST_F(module, writes_from_many_threads_at_once) {
    std::string error;
    const std::optional<record_writer> writer = load_record_writer(error);
    ASSERT_TRUE(writer) << error;
    constexpr int threads = 8;
    constexpr int each = 4;
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                const std::string name = "site-" + std::to_string(t) + "-" + std::to_string(i);
                std::string why;
                if (!writer->write(record(name), target(name + ".pdf"), why)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < each; ++i) {
            const std::string name = "site-" + std::to_string(t) + "-" + std::to_string(i);
            const std::string file = (folder_ / (name + ".pdf")).string();
            EXPECT_TRUE(is_pdf(file)) << name;
            if (pdf_tools::can_run()) {
                EXPECT_EQ(pdf_tools::pages(file), 1) << name;
                EXPECT_NE(pdf_tools::text(file).find(name), std::string::npos) << name;
            }
        }
    }
}

TEST_F(module, reports_failures_and_refuses_another_build) {
    std::string error;
    const std::optional<record_writer> writer = load_record_writer(error);
    ASSERT_TRUE(writer) << error;
    std::ofstream(folder_ / "taken.pdf") << "keep me";
    EXPECT_FALSE(writer->write(record("x"), target("taken.pdf"), error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_FALSE(writer->write(record("x"), target("missing/x.pdf"), error));
    EXPECT_NE(error.find("missing/x.pdf"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder_ / "missing"));

    ASSERT_FALSE(loaded_module().empty());
    void* handle = platform::load_program_module(record_module_name(), error); // the same one
    ASSERT_NE(handle, nullptr) << error;
    const auto entry = reinterpret_cast<kestrel_record_write_fn>(
        platform::module_symbol(handle, record_entry_name));
    ASSERT_NE(entry, nullptr);
    char message[16];
    EXPECT_NE(entry(record_abi_version + 1, sizeof(record_data), nullptr, nullptr, nullptr, 0,
                    message, sizeof message),
              0);
    EXPECT_STREQ(message, "the record modu"); // cut to the room given
    EXPECT_NE(entry(record_abi_version, sizeof(record_data) + 8, nullptr, nullptr, nullptr, 0,
                    nullptr, 0),
              0);
}

} // namespace
} // namespace kestrel

// The module's Qt application lives until the process ends and is never torn down, so
// fontconfig's caches are never freed: not a leak to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
