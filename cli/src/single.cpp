/*
 * Turns the parsed options of a single calculation into an answer and an exit status. run_single
 * drives it: read_options settles codes, conventions and switches, box_texts hands the typed
 * values to the boxes those codes enable, and the request is then evaluated and printed as text or
 * JSON. Failures that stem from the values are gathered and printed together with status 1, while
 * options that do not fit together throw usage_error. The request struct and the box texts borrow
 * strings from the option map, so the map must stay alive and unchanged throughout. The record
 * comes last, after the answer has been flushed, though its path is checked before anything is
 * computed.
 */
#include "single.hpp"

#include "codes.hpp"
#include "json.hpp"
#include "kestrel/eirp_entry.hpp"
#include "kestrel/evaluation.hpp"
#include "kestrel/locale_conventions.hpp"
#include "kestrel/powers_of_ten.hpp"
#include "kestrel/record_builder.hpp"
#include "kestrel/results_request.hpp"
#include "records.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "0"
#endif

namespace kestrel::cli {
namespace {

// Ties an option to its box and unit. box_texts looks the option up by name, and print_json joins
// name and unit into a key, so "f" with "mhz" becomes "f_mhz".
struct value_option {
    std::string_view name;
    entry_field field;
    std::string_view unit; // as the JSON echo names it
};

// The order here is the order of the remarks about ignored values and of the echoed keys in the
// JSON; renaming a unit changes a key that readers of the JSON may rely on.
constexpr std::array<value_option, 8> box_options{{
    {"f", entry_field::freq, "mhz"},
    {"h", entry_field::h_txt, "m"},
    {"h2", entry_field::h2_txt, "m"},
    {"a", entry_field::a_txt, "m"},
    {"d", entry_field::d_txt, "m"},
    {"asl", entry_field::Asl_txt, "db"},
    {"alpha", entry_field::Alpha_txt, "deg"},
    {"obw", entry_field::Obw_txt, "deg"},
}};

// 0 stands for an option that was not given, which read_options relies on to tell when the
// frequency should choose the range. A value that category_code does not accept throws instead of
// falling back to 0.
std::int32_t code_option(const option_values& given, std::string_view name, int highest) {
    const auto it = given.find(name);
    if (it == given.end()) {
        return 0;
    }
    if (const auto code = category_code(it->second, highest)) {
        return *code;
    }
    throw usage_error{category_error("--" + std::string(name), it->second, highest)};
}

// With JSON the errors go to `out`, so that a program reading the results still gets one object;
// as text they go to `err`, one a line, and `out` stays empty.
void print_errors(const std::vector<std::string>& errors, bool json, std::ostream& out,
                  std::ostream& err) {
    if (json) {
        out << "{\"errors\": [";
        for (std::size_t i = 0; i < errors.size(); ++i) {
            out << (i == 0 ? "" : ", ") << json_string(errors[i]);
        }
        out << "]}\n";
    } else {
        for (const auto& e : errors) {
            err << e << '\n';
        }
    }
}

// A height on the millimetre grid in the display's conventions, trailing zeros dropped:
// 16.105 m, 1,250.5 m.
std::string height_text(double h, const number_conventions& display) {
    // Rounded once, to whole millimetres, before the split, so that a carry reaches the metres:
    // 1.9996 becomes 2000 and prints as 2, with no fraction.
    const auto mm = static_cast<long long>(std::llround(h * 1000.0));
    // The integer division leaves whole metres, so this call supplies only the digits before the
    // separator, in the display's conventions.
    std::string text = format_eirp(static_cast<double>(mm / 1000), display);
    int fraction = static_cast<int>(mm % 1000);
    int digits = 3;
    // `digits` counts the decimal places still to be shown. For 1250.5 the fraction goes 500, 50,
    // 5 while `digits` goes 3, 2, 1.
    while (fraction > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    if (fraction > 0) {
        std::string decimals = std::to_string(fraction);
        text += display.decimal_separator;
        // Puts back the leading zeros that the integer lost: 16.005 leaves a fraction of 5 with 3
        // digits, so "00" goes before "5".
        text += std::string(static_cast<std::size_t>(digits) - decimals.size(), '0') + decimals;
    }
    return text;
}

// The file a single calculation's record goes to, checked before anything is computed:
// nothing when none was asked for; false, with the reason on `err`, when it cannot be used.
bool record_file(const option_values& given, std::optional<std::string>& path, std::ostream& err) {
    const auto it = given.find("record");
    if (it == given.end()) {
        return true;
    }
    // Standard output already carries the answer, so "-" cannot name the record as well. This is a
    // misuse of the options and throws, whereas the trouble with the path itself below returns
    // false.
    if (it->second.empty() || it->second == "-") {
        throw usage_error{"--record needs a file name: the results go to standard output"};
    }
    path_kind kind = path_kind::none;
    std::string error;
    if (!kind_of(it->second, kind, error)) {
        err << "kestrel-eirp: cannot write the record '" << it->second << "': " << error << '\n';
        return false;
    }
    // A trailing slash counts as a folder even when nothing exists under that name yet.
    if (kind == path_kind::folder || it->second.back() == '/') {
        err << "kestrel-eirp: '" << it->second << "' is a folder: --record needs a file name\n";
        return false;
    }
    // Refused here to spare the user a calculation whose record could not be kept; write_record
    // passes the same switch on when it writes.
    if (kind == path_kind::other && !given.contains("overwrite")) {
        err << "kestrel-eirp: '" << it->second
            << "' exists already: give --overwrite to replace it\n";
        return false;
    }
    path = it->second;
    return true;
}

// What the options ask for, before any box is read.
struct single_request {
    choice codes;
    std::optional<double> stated_f; // the precise frequency as given, whatever the range
    bool range_from_f = false;      // no --range: the frequency chose it
    number_conventions display;
    bool json = false;
    bool solve = false;
    // Both pointers refer to strings inside the option map, and null means the option was not
    // given. At most one is set, because read_options throws when both options are present.
    const std::string* eirp_text = nullptr;
    const std::string* power_text = nullptr; // the EIRP from its parts instead
    std::string gain_text, loss_text;
    std::optional<std::string> record_path;
    paper_size paper = paper_size::a4;
};

// A number of dB with its unit optional ("17", "17dBi", "2 dB"); nothing when not finite.
std::optional<double> db_value(std::string_view text, std::string_view unit) {
    std::string_view t = text;
    // Trailing spaces go first, so that the unit is compared with the real end of the text. A
    // space between number and unit stays: "2 dB" leaves "2 " for parse_entry.
    while (!t.empty() && t.back() == ' ') {
        t.remove_suffix(1);
    }
    // The unit is matched without regard to case and cut off only when it matches whole. "17DBI"
    // becomes "17" for a gain, but "17dB" keeps its letters there, as its last three characters
    // are "7dB".
    if (t.size() >= unit.size()) {
        const std::string_view tail = t.substr(t.size() - unit.size());
        bool same = true;
        for (std::size_t i = 0; i < unit.size(); ++i) {
            // The casts matter: std::tolower is undefined for a negative char, which bytes outside
            // ASCII can be.
            same = same && std::tolower(static_cast<unsigned char>(tail[i])) ==
                               std::tolower(static_cast<unsigned char>(unit[i]));
        }
        if (same) {
            t.remove_suffix(unit.size());
        }
    }
    const std::optional<double> v = parse_entry(t);
    return v && std::isfinite(*v) ? v : std::nullopt;
}

// The codes, conventions and switches; false (the status in `status`) when the request
// ends here.
bool read_options(const option_values& given, single_request& r, std::ostream& out,
                  std::ostream& err, int& status) {
    check_companions(given);
    r.codes = {code_option(given, "range", 3), code_option(given, "acc", 4),
               code_option(given, "dir", 3)};
    r.json = given.contains("json");
    if (const auto f = given.find("f"); f != given.end()) {
        // Text that does not parse leaves stated_f empty, and then no range is derived from it
        // below.
        r.stated_f = parse_entry(f->second);
    }
    // Without a range the frequency chooses one; outside every range it is an error.
    r.range_from_f = r.codes.range == 0 && r.stated_f;
    if (r.range_from_f) {
        // 0 comes back when no range holds the frequency. The request ends here then, since the
        // codes that follow would rest on a range nobody chose.
        r.codes.range = range_of_frequency(*r.stated_f);
        if (r.codes.range == 0) {
            print_errors({no_range_for(*r.stated_f)}, r.json, out, err);
            status = 1;
            return false;
        }
    }
    if (const auto it = given.find("locale"); it != given.end()) {
        const auto conv = conventions_for_locale(it->second);
        if (!conv) {
            throw usage_error{"unknown locale '" + it->second + "'"};
        }
        r.display = *conv;
    } else {
        r.display = user_number_conventions();
    }
    if (const auto it = given.find("eirp"); it != given.end()) {
        // Points at the map's own string, without a copy; write_record reads it again for the EIRP
        // as it was typed.
        r.eirp_text = &it->second;
    }
    if (const auto it = given.find("tx-power"); it != given.end()) {
        if (r.eirp_text != nullptr) {
            throw usage_error{"give the EIRP either with --eirp or with --tx-power and --gain, "
                              "not both"};
        }
        if (!given.contains("gain")) {
            throw usage_error{"--tx-power needs --gain, the antenna gain in dBi"};
        }
        r.power_text = &it->second;
        // The lookup can be dereferenced directly because the check above threw when the gain was
        // absent. A missing loss leaves loss_text empty, which eirp_of_parts takes as 0 dB.
        r.gain_text = given.find("gain")->second;
        if (const auto loss = given.find("loss"); loss != given.end()) {
            r.loss_text = loss->second;
        }
    }
    if (const auto it = given.find("paper"); it != given.end()) {
        if (it->second != "a4" && it->second != "letter") {
            throw usage_error{"--paper takes a4 or letter, not '" + it->second + "'"};
        }
        r.paper = it->second == "letter" ? paper_size::letter : paper_size::a4;
    }
    if (const auto solve = given.find("solve"); solve != given.end()) {
        if (solve->second != "h") {
            throw usage_error{"--solve takes h, the height to solve for, not '" + solve->second +
                              "'"};
        }
        // This has to come after --eirp and --tx-power were read, as it tests the pointers they
        // set. Either way of giving the EIRP will do.
        if (r.eirp_text == nullptr && r.power_text == nullptr) {
            throw usage_error{"--solve h needs --eirp, the installation's EIRP"};
        }
        r.solve = true;
    }
    if (!record_file(given, r.record_path, err)) {
        status = 2;
        return false;
    }
    // Checked after the record's path, so a request with both troubles ends with status 2 and the
    // path's message. The codes are final by now, whether the range was given or derived.
    if (r.codes.acc == 2 && r.codes.dir == 3) {
        print_errors({std::string(incompatible_categories)}, r.json, out, err);
        status = 1;
        return false;
    }
    return true;
}

// The boxes the codes enable, filled from the options; a note for each value given to a
// box they do not use.
std::array<std::string_view, all_entry_fields.size()> box_texts(const option_values& given,
                                                                const single_request& r,
                                                                std::vector<std::string>& remarks,
                                                                std::ostream& err) {
    // Indexed by the numeric value of entry_field, and a box without a usable option keeps an
    // empty view. The views refer to strings in `given`.
    std::array<std::string_view, all_entry_fields.size()> texts{};
    for (const auto& o : box_options) {
        const auto it = given.find(o.name);
        if (it == given.end()) {
            continue;
        }
        if (box_enabled(r.codes, o.field)) {
            texts[static_cast<std::size_t>(o.field)] = it->second;
        } else if (!(r.range_from_f && o.field == entry_field::freq)) {
            // A frequency that chose the range has been used even when its box is not enabled, so
            // it gets no remark. With an explicit --range the same frequency had no such use and
            // is reported.
            remarks.push_back("--" + std::string(o.name) +
                              " is ignored: these categories do not use it");
            // Printed at once and also kept, since the JSON notes and the record repeat the
            // remarks later.
            err << "kestrel-eirp: note: " << remarks.back() << '\n';
        }
    }
    return texts;
}

std::string json_height(const std::optional<double>& h) {
    return h ? json_number(*h) : std::string("null");
}

std::string json_intervals(const std::vector<height_interval>& intervals) {
    std::string list = "[";
    for (const height_interval& i : intervals) {
        // A length of 1 means that only the opening bracket is there, so this is the first
        // interval. Two intervals give [[2, 5], [8, 10]], and an empty vector gives [].
        list += (list.size() == 1 ? "[" : ", [") + json_number(i.from_m) + ", " +
                json_number(i.to_m) + ']';
    }
    return list + ']';
}

void print_json(const single_request& r, const request_outcome& request, const evaluation& e,
                const std::vector<std::string>& remarks, std::ostream& out) {
    const thresholds& t = e.result.values;
    // Each limit appears twice: as a JSON number for programs, and as text in the display's
    // conventions for people.
    out << "{\"eirp_public\": " << json_number(t.eirp_public)
        << ", \"eirp_occupational\": " << json_number(t.eirp_occupational)
        << ", \"public_text\": " << json_string(format_eirp(t.eirp_public, r.display))
        << ", \"occupational_text\": " << json_string(format_eirp(t.eirp_occupational, r.display))
        << ", \"notes\": [";
    // Copied so that the remarks can follow the evaluation's own notes without changing the
    // evaluation, which write_record still needs.
    std::vector<std::string> notes = e.result.notes;
    notes.insert(notes.end(), remarks.begin(), remarks.end());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        out << (i == 0 ? "" : ", ") << json_string(notes[i]);
    }
    out << ']';
    if (e.verdicts) {
        const installation_verdicts& v = *e.verdicts;
        out << ", \"public_verdict\": " << json_string(verdict_text(v.public_verdict))
            << ", \"occupational_verdict\": " << json_string(verdict_text(v.occupational_verdict))
            << ", \"exposure_ratio_public\": " << json_number(v.ratio_public)
            << ", \"exposure_ratio_occupational\": " << json_number(v.ratio_occupational);
    }
    // These keys are left out when the heights were not solved for. When they are present, a null
    // minimum means that no height was found for that population.
    if (e.heights && e.compliant) {
        out << ", \"min_h_public_m\": " << json_height(e.heights->public_m)
            << ", \"min_h_occupational_m\": " << json_height(e.heights->occupational_m)
            << ", \"compliant_h_public_m\": " << json_intervals(e.compliant->public_m)
            << ", \"compliant_h_occupational_m\": " << json_intervals(e.compliant->occupational_m);
    }
    // The value of each box the request read, as it read it: a key with its unit.
    out << ", \"range\": " << r.codes.range << ", \"acc\": " << r.codes.acc
        << ", \"dir\": " << r.codes.dir;
    for (const auto& o : box_options) {
        // Guards the lookup as well as the output: the request is asked only for boxes that the
        // codes read, so the set of keys varies with the codes.
        if (box_read(r.codes, o.field)) {
            out << ", \"" << o.name << '_' << o.unit
                << "\": " << json_number(request.box(o.field).value);
        }
    }
    if (e.eirp_w) {
        out << ", \"eirp_w\": " << json_number(*e.eirp_w);
    }
    out << ", \"version\": " << json_string(KESTREL_VERSION) << "}\n";
}

// Prints the results in the display's conventions and leaves out the notes, which the callers put
// on `err`. The verdicts and heights appear only when the evaluation holds them.
void print_text(const single_request& r, const evaluation& e, std::ostream& out) {
    out << "General public: " << format_eirp(e.result.values.eirp_public, r.display) << " W\n"
        << "Occupational: " << format_eirp(e.result.values.eirp_occupational, r.display) << " W\n";
    if (e.verdicts) {
        out << "General public verdict: " << verdict_text(e.verdicts->public_verdict) << '\n'
            << "Occupational verdict: " << verdict_text(e.verdicts->occupational_verdict) << '\n';
    }
    if (!e.heights || !e.compliant) {
        return;
    }
    const auto line = [&](const std::optional<double>& h) {
        return h ? height_text(*h, r.display) + " m" : std::string("none");
    };
    out << "Minimum height, general public: " << line(e.heights->public_m) << '\n'
        << "Minimum height, occupational: " << line(e.heights->occupational_m) << '\n';
    // A line for each interval: a minimum height says nothing of the gaps below it.
    for (const auto& [population, intervals] :
         {std::pair{"general public", &e.compliant->public_m},
          std::pair{"occupational", &e.compliant->occupational_m}}) {
        // Without this line an empty list would print nothing, and the reader could not tell that
        // no height complies.
        if (intervals->empty()) {
            out << "Compliant heights, " << population << ": none\n";
        }
        for (const height_interval& i : *intervals) {
            out << "Compliant heights, " << population << ": " << height_text(i.from_m, r.display)
                << " - " << height_text(i.to_m, r.display) << " m\n";
        }
    }
}

// Returns the exit status: 0 once the record is written, 2 for any failure on the way. The caller
// must have made sure that r.record_path is set, since it is dereferenced without a check.
int write_record(const option_values& given, const single_request& r,
                 const request_outcome& request, const evaluation& e,
                 const std::optional<eirp_parts>& parts, const std::vector<std::string>& remarks,
                 std::ostream& out, std::ostream& err) {
    // The answer is out first, and a record is made only of an answer that arrived: when
    // the output failed, nothing more is written.
    if (!out.flush()) {
        return 2;
    }
    const std::optional<record_session> session = record_session::start(r.display, err, true);
    if (!session) {
        return 2;
    }
    const auto site = given.find("site");
    record_details details;
    for (const std::string& field : repeated_values(given, "field")) {
        const std::size_t eq = field.find('=');
        // Split at the first equals sign, so "Ref=A=1" gives the name "Ref" and the value "A=1".
        // Without one the whole text is the name and the value is empty.
        record_field f{field.substr(0, eq), eq == std::string::npos ? "" : field.substr(eq + 1)};
        // Only this copy is lowered for the comparison, so other fields keep the spelling they
        // were typed with.
        std::string key = f.name;
        for (char& c : key) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // These names fill places of their own in the details instead of joining the list of
        // fields. When one is repeated, the last value wins.
        if (key == "assessor") {
            details.assessor = f.value;
        } else if (key == "organisation" || key == "organization") {
            details.organisation = f.value;
        } else {
            details.fields.push_back(std::move(f));
        }
    }
    details.eirp_from = parts;
    if (r.eirp_text != nullptr) {
        details.eirp_typed = eirp_as_given(*r.eirp_text);
    }
    details.ignored = remarks;
    details.paper = r.paper;
    // When the codes read the frequency box, the request already carries its value; otherwise the
    // stated frequency reaches the record only through this member.
    if (!box_read(r.codes, entry_field::freq)) {
        details.stated_f_mhz = r.stated_f;
    }
    const record_data data =
        build_record({site != given.end() ? std::string_view(site->second) : "", r.codes, request,
                      e, r.display, session->timestamp()},
                     details);
    std::string error;
    std::string warnings;
    if (!session->write(data, *r.record_path, given.contains("overwrite"), error, warnings)) {
        err << "kestrel-eirp: no record written: " << error << '\n';
        return 2;
    }
    std::size_t start = 0;
    // One warning for each line of `warnings`. The std::min turns "no newline found" into the end
    // of the text, so a last line without a newline is printed too, and start then passes the size
    // and ends the loop. Warnings do not change the status.
    while (start < warnings.size()) {
        const std::size_t end = std::min(warnings.find('\n', start), warnings.size());
        err << "kestrel-eirp: warning: no installed font has "
            << warnings.substr(start, end - start) << "; the record names it\n";
        start = end + 1;
    }
    return 0;
}

} // namespace

int run_single(const option_values& given, std::ostream& out, std::ostream& err) {
    single_request r;
    if (int status = 0; !read_options(given, r, out, err, status)) {
        return status;
    }
    std::vector<std::string> remarks; // on values given but not used, beside the notes
    const auto texts = box_texts(given, r, remarks, err);
    const request_outcome request = results_request(boxes_for(r.codes, texts), r.codes);
    // Starts from the request's own messages and adds the EIRP's below, so that the user sees both
    // kinds of mistake in one run.
    std::vector<std::string> errors = request.messages();
    std::optional<double> eirp;
    std::optional<eirp_parts> parts;
    if (r.eirp_text != nullptr) {
        std::string error;
        eirp = parse_eirp(*r.eirp_text, &error);
        if (!eirp) {
            errors.push_back(error);
        }
    } else if (r.power_text != nullptr) {
        std::string error;
        eirp_parts p;
        eirp = eirp_of_parts(*r.power_text, r.gain_text, r.loss_text, p, error);
        if (eirp) {
            // Kept only when the whole conversion succeeded, because eirp_of_parts may have filled
            // `p` before it fails.
            parts = p;
        } else {
            errors.push_back(error);
        }
    }
    // The values are tested as well as the messages because they are dereferenced below. Without
    // any EIRP option `eirp` is simply empty, which is no error.
    if (!request.values || !errors.empty()) {
        print_errors(errors, r.json, out, err);
        return 1;
    }

    const evaluation e =
        evaluate(r.codes, *request.values, eirp, evaluate_options(r.solve, r.stated_f));
    // Only the evaluation's notes are printed here; box_texts has already put the remarks on
    // `err`.
    for (const std::string& note : e.result.notes) {
        err << "kestrel-eirp: note: " << note << '\n';
    }
    if (r.json) {
        print_json(r, request, e, remarks, out);
    } else {
        print_text(r, e, out);
    }
    return r.record_path ? write_record(given, r, request, e, parts, remarks, out, err) : 0;
}

// Reads power, gain and loss in that order and stops at the first that fails, so `error` names one
// part. The parts are filled only after all three were read.
std::optional<double> eirp_of_parts(const std::string& power, const std::string& gain,
                                    const std::string& loss, eirp_parts& parts,
                                    std::string& error) {
    const std::optional<double> watts = parse_eirp(power, &error);
    if (!watts) {
        error = "--tx-power: " + error;
        return std::nullopt;
    }
    const std::optional<double> g = db_value(gain, "dBi");
    if (!g) {
        error = "--gain '" + gain + "' is not a number of dBi";
        return std::nullopt;
    }
    const std::optional<double> l =
        loss.empty() ? std::optional<double>(0.0) : db_value(loss, "dB");
    // A loss is entered as a positive number and subtracted below, so a negative one, which would
    // act as extra gain, is refused.
    if (!l || *l < 0) {
        error = "--loss '" + loss + "' is not a number of dB from 0 up";
        return std::nullopt;
    }
    parts.power_typed = power;
    parts.gain_typed = gain;
    parts.loss_typed = loss.empty() ? std::string("not given, 0 dB") : loss;
    // Watts to dBm, where the 30 accounts for 1 W being 1000 mW: 20 W gives about 43.01 dBm.
    parts.power_dbm = (10.0 * std::log10(*watts)) + 30.0;
    parts.gain_dbi = *g;
    parts.loss_db = *l;
    // Worked out from the watts rather than from the dBm above, which avoids a trip through the
    // logarithm. With 20 W, 17 dBi and 2 dB the factor is 10 to the 1.5, about 31.62, and the
    // result about 632.5 W.
    const double eirp = *watts * kestrel::pow10((*g - *l) / 10.0);
    // Finite parts can still overflow together, as a very large gain does; infinity becomes an
    // error here instead of reaching the evaluation.
    if (!std::isfinite(eirp)) {
        error = "the EIRP of --tx-power, --gain and --loss is too large to be a number";
        return std::nullopt;
    }
    return eirp;
}

} // namespace kestrel::cli
