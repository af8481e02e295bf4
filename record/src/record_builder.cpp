#include "kestrel/record_builder.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "0"
#endif

namespace kestrel {
namespace {

struct box_entry {
    entry_field field;
    const char* symbol;
    const char* description;
    const char* unit;
};

// In the order the pages ask for them.
constexpr std::array<box_entry, all_entry_fields.size()> record_boxes{{
    {entry_field::freq, "f", "precise frequency", "MHz"},
    {entry_field::h_txt, "h", "height of the centre of radiation", "m"},
    {entry_field::h2_txt, "h'", "height of the adjacent building", "m"},
    {entry_field::a_txt, "a", "radius of the exclusion area", "m"},
    {entry_field::d_txt, "d", "distance to the adjacent building", "m"},
    {entry_field::Obw_txt, "\u03B8", "vertical half-power beamwidth", "deg"},
    {entry_field::Asl_txt, "A", "maximum side-lobe amplitude with respect to the maximum", "dB"},
    {entry_field::Alpha_txt, "\u03B1", "beam tilt", "deg"},
}};

std::optional<double> shown_ratio(double r) {
    return std::isnan(r) ? std::nullopt : std::optional<double>(r);
}

} // namespace

box_wording wording_of(entry_field field) {
    for (const box_entry& box : record_boxes) {
        if (box.field == field) {
            return {box.symbol, box.description, box.unit};
        }
    }
    return {"", "", ""};
}

std::vector<record_input> record_inputs(const choice& codes, const request_outcome& request) {
    std::vector<record_input> entries;
    for (const box_entry& box : record_boxes) {
        if (!box_read(codes, box.field)) {
            continue;
        }
        const box_reading& reading = request.box(box.field);
        // As read: with the sign the request may have added, in the unit the box shows.
        const double value =
            reading.read ? reading.value : parse_entry(reading.as_read()).value_or(0.0);
        entries.push_back(
            {box.symbol, box.description, box.unit, std::string(reading.typed), value});
    }
    return entries;
}

record_data build_record(const record_request& r) {
    record_data d;
    d.site = r.site;
    d.timestamp = r.timestamp;
    d.program_version = record_program_version();
    d.codes = r.codes;
    d.values = r.request.values.value_or(inputs{});
    d.entries = record_inputs(r.codes, r.request);
    d.result = r.result.result.values;
    d.public_text = format_eirp(d.result.eirp_public, r.conventions);
    d.occupational_text = format_eirp(d.result.eirp_occupational, r.conventions);
    d.conventions = r.conventions;
    d.notes = r.result.result.notes;
    d.eirp_w = r.result.eirp_w;
    if (r.result.verdicts) {
        const installation_verdicts& v = *r.result.verdicts;
        d.public_verdict = verdict_text(v.public_verdict);
        d.occupational_verdict = verdict_text(v.occupational_verdict);
        d.ratio_public = shown_ratio(v.ratio_public);
        d.ratio_occupational = shown_ratio(v.ratio_occupational);
    }
    if (r.result.heights) {
        d.solved = true;
        d.min_h_public_m = r.result.heights->public_m;
        d.min_h_occupational_m = r.result.heights->occupational_m;
    }
    return d;
}

std::string record_timestamp(std::time_t now) {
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

std::string_view record_program_version() {
    return KESTREL_VERSION;
}

} // namespace kestrel
