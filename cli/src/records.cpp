#include "records.hpp"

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

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "0"
#endif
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

struct box_entry {
    entry_field field;
    const char* symbol;
    const char* description;
    const char* unit;
};

// In the order the record lists them.
constexpr std::array<box_entry, 8> record_boxes{{
    {entry_field::freq, "f", "precise frequency", "MHz"},
    {entry_field::h_txt, "h", "height of the centre of radiation", "m"},
    {entry_field::h2_txt, "h'", "height of the adjacent building", "m"},
    {entry_field::a_txt, "a", "radius of the exclusion area", "m"},
    {entry_field::d_txt, "d", "distance to the adjacent building", "m"},
    {entry_field::Asl_txt, "A", "maximum side-lobe amplitude with respect to the maximum", "dB"},
    {entry_field::Obw_txt, "\u03B8", "vertical half-power beamwidth", "deg"},
    {entry_field::Alpha_txt, "\u03B1", "beam tilt", "deg"},
}};

std::string local_timestamp(std::time_t now) {
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return {};
    }
    std::array<char, 32> text{};
    const std::size_t n = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
    // Offsets are less than a day, so two digits each.
    const long minutes = local.tm_gmtoff / 60;
    const int offset = static_cast<int>((minutes < 0 ? -minutes : minutes) % (24 * 60));
    std::array<char, 16> zone{};
    std::snprintf(zone.data(), zone.size(), "%c%02d:%02d", minutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return std::string(text.data(), n) + zone.data();
}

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

typed_texts typed_texts_of(const box_view& view) {
    typed_texts typed{};
    for (const entry_field f : all_entry_fields) {
        typed[static_cast<std::size_t>(f)] = view.field_text(f);
    }
    return typed;
}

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
    return record_session(*writer, std::move(pictures), local_timestamp(std::time(nullptr)),
                          conventions);
}

record_data record_session::record_of(std::string_view site,
                                      const computed_request& request) const {
    record_data d;
    d.site = site;
    d.timestamp = timestamp_;
    d.program_version = KESTREL_VERSION;
    d.codes = request.codes;
    d.values = request.in;
    for (const box_entry& box : record_boxes) {
        // The frequency box is enabled before a range is chosen, but read with range 2 only.
        const bool read = box.field == entry_field::freq ? request.codes.range == 2
                                                         : request.view.field_enabled(box.field);
        if (!read) {
            continue;
        }
        const std::string_view as_read = request.view.field_text(box.field);
        d.entries.push_back({box.symbol, box.description, box.unit,
                             std::string(request.typed[static_cast<std::size_t>(box.field)]),
                             parse_entry(as_read).value_or(0.0)});
    }
    d.result = request.result.values;
    d.public_text = format_eirp(d.result.eirp_public, conventions_);
    d.occupational_text = format_eirp(d.result.eirp_occupational, conventions_);
    d.conventions = conventions_;
    d.eirp_w = request.eirp_w;
    if (request.eirp_w) {
        const installation_verdicts& v = request.verdicts;
        d.public_verdict = verdict_text(v.public_verdict);
        d.occupational_verdict = verdict_text(v.occupational_verdict);
        const auto ratio = [](double r) {
            return std::isnan(r) ? std::nullopt : std::optional<double>(r);
        };
        d.ratio_public = ratio(v.ratio_public);
        d.ratio_occupational = ratio(v.ratio_occupational);
    }
    d.solved = request.solved;
    if (request.solved) {
        d.min_h_public_m = request.heights.public_m;
        d.min_h_occupational_m = request.heights.occupational_m;
    }
    d.notes = request.result.notes;
    return d;
}

bool record_session::write(const record_data& data, const std::string& path, bool overwrite,
                           std::string& error) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error);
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
