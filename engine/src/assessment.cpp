/*
 * Words the notes on inputs and thresholds and hands their presence to the shared verdict rules.
 * walk_input_rules decides what is noted; note_list forms the text and appends it to the caller's
 * vector. assess computes the thresholds first because the notes test them too. The judges read
 * only whether the notes are empty, so a single note of any kind rules out "compliant" for both
 * populations.
 */
#include "kestrel/assessment.hpp"

#include "assessment_rules.hpp"
#include "kestrel/powers_of_ten.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel {
namespace {

// Shortest text that reads back as the same double, '.' for decimals.
std::string plain(double value) {
    // The shortest form of a double needs at most 24 characters, so to_chars cannot run out of
    // room.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return {buf, res.ptr};
}

// Degrees and dB come back from radians and power ratios with noise in the last bits;
// 15 significant digits give back what was typed.
std::string plain15(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return {buf, res.ptr};
}

// The value as the user would have typed it; only formed when a note needs it.
std::string written(const quantity& q) {
    if (q.unit == "deg") {
        return plain15((q.value * 180.0) / pi);
    }
    if (q.unit == "dB") {
        // A ratio of 0.01 reads as -20 dB; a ratio of 0 goes to text() instead and never reaches
        // this logarithm.
        return plain15(10.0 * log10(q.value));
    }
    return plain(q.value);
}

// The notes' texts, for walk_input_rules.
class note_list {
public:
    explicit note_list(std::vector<std::string>& notes) : notes_(notes) {}

    void no_cell(const choice& c) {
        notes_.push_back("range " + std::to_string(c.range) + ", accessibility " +
                         std::to_string(c.acc) + ", directivity " + std::to_string(c.dir) +
                         ": the method has no formula for these categories");
    }

    // With h = 2.5 this gives "h = 2.5 m: the categories require h > 3 m".
    void add(const quantity& q, std::string_view requirement) {
        std::string note(q.name);
        note += " = ";
        note += written(q);
        note += ' ';
        note += q.unit;
        note += ": ";
        note += requirement;
        notes_.push_back(std::move(note));
    }

    void text(std::string_view note) { notes_.emplace_back(note); }

private:
    // Held by reference: the vector must outlive the list, and entries already in it stay.
    std::vector<std::string>& notes_;
};

} // namespace

void input_notes(const choice& c, const inputs& in, bool with_height,
                 std::vector<std::string>& out) {
    note_list notes(out);
    walk_input_rules(c, in, with_height, notes);
}

namespace {

// How a threshold that is not usable fails.
std::string unusable(double threshold) {
    if (std::isnan(threshold)) {
        return "is not a number";
    }
    if (std::isinf(threshold)) {
        return threshold > 0 ? "is infinite" : "is minus infinity";
    }
    // Negative zero compares equal to 0.0 and is replaced by it, so the note says "0", not "-0".
    return "is " + plain(threshold == 0.0 ? 0.0 : threshold) + " W";
}

} // namespace

void write_validity_notes(const choice& c, const inputs& in, const thresholds& t,
                          std::vector<std::string>& out) {
    input_notes(c, in, true, out);
    // Without a cell the thresholds are not numbers, and the walk has already noted the cause.
    if (!has_cell(c)) {
        return;
    }
    constexpr std::string_view consequence = ": the method does not apply to these inputs";
    if (!usable(t.eirp_public)) {
        out.push_back("the public threshold " + unusable(t.eirp_public) + std::string(consequence));
    } else if (!usable(t.eirp_occupational)) {
        // Reached when only the fivefold value overflows: a public 1e308 W is finite, 5e308 is
        // infinite.
        out.push_back("the occupational threshold " + unusable(t.eirp_occupational) +
                      std::string(consequence));
    }
}

std::vector<std::string> validity_notes(const choice& c, const inputs& in, const thresholds& t) {
    std::vector<std::string> notes;
    append_validity_notes(c, in, t, notes);
    return notes;
}

assessment assess(const choice& c, const inputs& in) {
    assessment a{compute_thresholds(c, in), {}};
    a.notes = validity_notes(c, in, a.values);
    return a;
}

verdict judge(const assessment& a, double eirp_w, double threshold_w) {
    return judged(!a.notes.empty(), eirp_w, threshold_w);
}

installation_verdicts judge_installation(const assessment& a, double eirp_w) {
    return verdicts_of(!a.notes.empty(), a.values, eirp_w);
}

} // namespace kestrel
