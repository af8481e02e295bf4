#include "records.hpp"

#include "kestrel/record_builder.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Where the category pictures are, relative to the folder of the program: installed, and in
// the build tree, which the file below its top marks.
#ifndef KESTREL_INSTALLED_PICTURES
#define KESTREL_INSTALLED_PICTURES "../share/kestrel/pictures"
#endif
#ifndef KESTREL_BUILD_PICTURES
#define KESTREL_BUILD_PICTURES "../pictures"
#endif
#ifndef KESTREL_BUILD_MARK
#define KESTREL_BUILD_MARK "../CMakeCache.txt"
#endif

namespace kestrel::cli {
namespace {

std::string program_folder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) {
        return {};
    }
    std::string exe(path.data(), static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The installed folder beside the program; in the build tree, the one the build draws. An
// installed program never looks into a build tree.
std::string picture_folder(bool& found) {
    const std::string bin = program_folder();
    const std::string installed = bin + "/" + KESTREL_INSTALLED_PICTURES;
    found = true;
    if (is_folder(installed)) {
        return installed;
    }
    if (const std::string built = bin + "/" + KESTREL_BUILD_PICTURES;
        ::access((bin + "/" + KESTREL_BUILD_MARK).c_str(), F_OK) == 0 && is_folder(built)) {
        return built;
    }
    found = false;
    return installed;
}

} // namespace

std::optional<record_session> record_session::start(const number_conventions& conventions,
                                                    std::ostream& err) {
    std::string error;
    std::optional<record_writer> writer = load_record_writer(error);
    if (!writer) {
        err << "kestrel-eirp: no record written: " << error << '\n';
        return std::nullopt;
    }
    bool found = false;
    std::string pictures = picture_folder(found);
    if (!found) {
        err << "kestrel-eirp: note: no category pictures in '" << pictures
            << "': records show a framed note in place of each sketch\n";
    }
    return record_session(*writer, std::move(pictures), record_timestamp(std::time(nullptr)),
                          conventions);
}

bool record_session::write(const record_data& data, const std::string& path, bool overwrite,
                           std::string& error) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error);
}

bool record_session::write(const record_data& data, const std::string& path, bool overwrite,
                           std::string& error, std::string& warnings) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error, warnings);
}

bool record_session::write(const site_record_data& data, const std::string& path, bool overwrite,
                           std::string& error, std::string& warnings) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error, warnings);
}

bool kind_of(const std::string& path, path_kind& kind, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        kind = S_ISDIR(st.st_mode) ? path_kind::folder : path_kind::other;
        return true;
    }
    if (errno == ENOENT) {
        kind = path_kind::none;
        return true;
    }
    error = std::strerror(errno);
    return false;
}

} // namespace kestrel::cli
