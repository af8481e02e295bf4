#include "options.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kestrel::cli {
namespace {

using enum help_section;

// In the order of --help and of the manual page.
constexpr auto table = std::to_array<option_spec>({
    {.name = "range",
     .value = "N",
     .section = categories,
     .help = R"(frequency range: 1 = 100 - 400 MHz, 2 = 400 - 2 000 MHz,
3 = 2 000 - 300 000 MHz)",
     .manual = R"(The frequency range: 1\ =\ 100\ \-\ 400\ MHz, 2\ =\ 400\ \-\ 2\ 000\ MHz,
3\ =\ 2\ 000\ \-\ 300\ 000\ MHz.)",
     .single = always,
     .words = "1 2 3"},
    {.name = "acc",
     .value = "N",
     .section = categories,
     .help = R"(accessibility: 1 = inaccessible tower or accessible rooftop,
2 = ground level, adjacent building of about height h at distance d,
3 = ground level, adjacent building of height h' at distance d,
4 = structure with an exclusion area of radius a)",
     .manual =
         R"(The accessibility category: 1 = inaccessible tower or accessible rooftop; 2 = ground level,
adjacent building of about height h at distance d; 3 = ground level, adjacent building of
height h\(aq at distance d; 4 = structure with an exclusion area of radius a.)",
     .single = always,
     .words = "1 2 3 4"},
    {.name = "dir",
     .value = "N",
     .section = categories,
     .help = R"(directivity: 1 = vertical half-wave dipole, 2 = broad coverage antenna,
3 = high-gain pencil-beam antenna (not with --acc 2))",
     .manual =
         R"(The directivity category: 1 = vertical half\-wave dipole; 2 = broad coverage antenna;
3 = high\-gain pencil\-beam antenna, which cannot go with accessibility 2.)",
     .single = always,
     .words = "1 2 3"},
    {.name = "f",
     .value = "MHZ",
     .section = values,
     .help = "precise frequency (range 2)",
     .manual = "The precise frequency, with range 2.",
     .single = always},
    {.name = "h",
     .value = "M",
     .section = values,
     .help = "height h of the centre of radiation (always)",
     .manual = "The height h of the centre of radiation, always needed.",
     .single = always},
    {.name = "h2",
     .value = "M",
     .section = values,
     .help = "height h' of the adjacent building (accessibility 3)",
     .manual = R"(The height h\(aq of the adjacent building, with accessibility 3.)",
     .single = always},
    {.name = "a",
     .value = "M",
     .section = values,
     .help = "radius a of the exclusion area (accessibility 4)",
     .manual = "The radius a of the exclusion area, with accessibility 4.",
     .single = always},
    {.name = "d",
     .value = "M",
     .section = values,
     .help = "distance d to the adjacent building (accessibility 2 and 3)",
     .manual = "The distance d to the adjacent building, with accessibility 2 and 3.",
     .single = always},
    {.name = "asl",
     .value = "DB",
     .section = values,
     .help = R"(maximum side-lobe amplitude, negative; a missing minus sign is added
(directivity 2 and 3))",
     .manual =
         R"(The maximum side\-lobe amplitude, a negative number of dB (a missing minus sign is added),
with directivity 2 and 3.)",
     .single = always},
    {.name = "alpha",
     .value = "DEG",
     .section = values,
     .help = "beam tilt (directivity 2 and 3 with accessibility 1 or 4)",
     .manual = "The beam tilt, with directivity 2 and 3 at accessibility 1 and 4.",
     .single = always},
    {.name = "obw",
     .value = "DEG",
     .section = values,
     .help = "vertical half-power beamwidth (as --alpha)",
     .manual = R"(The vertical half\-power beamwidth, as
.BR \-\-alpha .)",
     .single = always},
    {.name = "eirp",
     .value = "EIRP",
     .section = assessment,
     .help = R"(the installation's own EIRP, in W, or with a unit: 5000, 5000 W,
43dBm, 13 dBW. Prints both verdicts: "compliant" only when the
threshold is finite and above 0, no note stands, and the EIRP is at
or below it; "assess further" otherwise)",
     .manual = R"(The installation's own EIRP, in W, or with a unit:
.BR 5000 ,
.BR "5000 W" ,
.BR 43dBm ,
.BR "13 dBW" .
Adds both verdicts: \(lqcompliant\(rq only when the threshold is finite and above 0, no
validity note stands, and the EIRP is at or below it; \(lqassess further\(rq otherwise.
An EIRP that is not a finite number from 0 W up is an error of the request.)",
     .single = always},
    {.name = "tx-power",
     .value = "P",
     .section = assessment,
     .help = R"(instead of --eirp: the transmitter power, in W or with a unit
(43dBm, 13 dBW); with --gain and --loss, EIRP = P + G - L in dB)",
     .manual = R"(Instead of
.BR \-\-eirp :
the transmitter power, in W or with a unit
.RB ( 43dBm ,
.BR "13 dBW" );
with
.B \-\-gain
and
.BR \-\-loss ,
the EIRP is P + G \- L in dB.
Giving both ways at once is a usage error.)",
     .single = always},
    {.name = "gain",
     .value = "G",
     .section = assessment,
     .help = "the antenna gain in dBi (17 or 17dBi), with --tx-power",
     .manual = R"(The antenna gain in dBi
.RB ( 17
or
.BR 17dBi ),
with
.BR \-\-tx\-power .)",
     .single = beside("tx-power")},
    {.name = "loss",
     .value = "L",
     .section = assessment,
     .help = "losses between transmitter and antenna in dB (2 or 2dB; default 0)",
     .manual = R"(The losses between the transmitter and the antenna in dB
.RB ( 2
or
.BR 2dB ),
0 or more; 0 when not given.)",
     .single = beside("tx-power")},
    {.name = "solve",
     .value = "h",
     .literal = true,
     .section = assessment,
     .help = R"(also the smallest h above 3 m, to the millimetre and at most
1 000 000 m, at which each verdict is "compliant" (or none))",
     .manual = R"(With
.BR \-\-eirp ,
also the smallest h above 3 m, to the millimetre and at most 1\~000\~000 m, at which each
verdict is \(lqcompliant\(rq, or \(lqnone\(rq.)",
     .single = always,
     .batch = always,
     .words = "h"},
    {.name = "batch",
     .value = "FILE",
     .section = help_section::batch,
     .help = R"(reads installations from CSV (- for standard input): a header row
naming range, acc, dir, h and any of f, h2, a, d, asl, alpha, obw,
site and one of eirp (W, or with a unit), eirp_dbm, eirp_dbw, in any
order; other columns are carried through. Writes the rows to stdout
with eirp_public_w, eirp_occupational_w, with an EIRP column the
verdicts and exposure_ratio_public, exposure_ratio_occupational
(EIRP / threshold), with --solve h min_h_public_m and
min_h_occupational_m, then notes and error. Exit status 1 when a
row failed.)",
     .manual = R"(Reads installations from the CSV file
.IR FILE ,
or from standard input when it is
.BR \- ,
and writes them to standard output with the thresholds added (see
.BR "BATCH FILES" ).)",
     .batch = always,
     .words = "-",
     .files = value_files::file},
    {.name = "delimiter",
     .value = "C",
     .section = help_section::batch,
     .help = "',', ';', '|' or tab (default: whichever the header uses)",
     .manual = R"(The field delimiter:
.BR , ,
.BR ; ,
.B |
or
.BR tab ,
the only ones that cannot occur in an added column.
By default it is whichever of them splits the header into the most fields.)",
     .batch = always,
     .words = ", ; | tab"},
    {.name = "jobs",
     .value = "N",
     .section = help_section::batch,
     .help = "rows worked on by N threads; the output keeps the input's order",
     .manual = R"(Spreads the rows over
.I N
threads, 1 to 256; the output keeps the input's order.)",
     .batch = always},
    {.name = "site-summary",
     .value = "FILE",
     .section = help_section::batch,
     .help = R"(also writes FILE, one line per value of the site column (a row
without one is a site of its own): transmitters, the exposure ratios
added up, the site's verdicts ("compliant" only when every row
computed without a note and the total is at most 1) and notes)",
     .manual = R"(Also writes
.IR FILE ,
a CSV file with one line per value of the
.B site
column (a row without one is a site of its own): the number of transmitters, the exposure
ratios added up, the site's verdicts (\(lqcompliant\(rq only when every row computed
without a note and the total is at most 1) and notes.)",
     .batch = always,
     .files = value_files::file},
    {.name = "record",
     .value = "FILE.pdf",
     .section = records,
     .help = R"(also writes the calculation's record, a PDF/A document of as many
pages as it takes: the site, the installation data, every input as
typed and as read, both thresholds, with an EIRP the verdicts and
exposure ratios (rounded up), with --solve h the minimum heights,
every note, the method basis, a plot against h, the program's
version and build, the time and a digest of inputs and results.
Nothing is written when the request fails. A file that exists is
kept (status 2) unless --overwrite is given)",
     .manual = R"(Also writes the calculation's assessment record to
.IR FILE.pdf :
a PDF/A\-1b document, on as many A4 (or US Letter) pages as it takes, with the site in
full, the installation data, the categories with their captions and sketches, every input
with its unit as typed and as read, both thresholds as shown and at full precision, with an
EIRP the installation's EIRP (and its parts), the verdicts and the exposure ratios rounded
up, with
.B \-\-solve h
the minimum heights, every validity note, the method basis (the formula that governs, its
values, the reference levels, the 2\ m person height), a plot of the thresholds against
h, the program's version and build, the date and time, and a digest of the inputs and
results.
Its metadata carries the inputs and results for
.BR \-\-verify .
Nothing is written when the request fails.
The record is written to a temporary file in the same folder and renamed into place, so
that a failure never leaves part of one.
A file that exists already is kept, and the exit status is 2, unless
.B \-\-overwrite
is given.)",
     .single = always,
     .batch_refusal = "writes the record of one calculation: with --batch, --records DIR "
                      "writes one for each row",
     .files = value_files::pdf_file},
    {.name = "site",
     .value = "NAME",
     .section = records,
     .help = "the site's name on the record",
     .manual = "The site's name on the record.",
     .single = beside("record"),
     .goes_with_note = ", the record it names"},
    {.name = "field",
     .value = "NAME=VALUE",
     .section = records,
     .help = R"(installation data on the record under its own name, such as
"Site ID=HT-04" or "Azimuth=120 deg"; may be repeated. Assessor and
Organisation are also the document's author and organisation)",
     .manual = R"(Installation data listed on the record under its own name, such as
.B "Site ID=HT\-04"
or
.BR "Azimuth=120 deg" ;
may be given any number of times, in the order the record lists them.
.B Assessor
is also the document's author, and
.B Organisation
the organisation the record names.)",
     .single = beside("record"),
     .repeatable = true},
    {.name = "paper",
     .value = "SIZE",
     .section = records,
     .help = "a4 (the default) or letter; everything inside a 12 mm margin",
     .manual = R"(The record's paper:
.B a4
(the default) or
.BR letter ,
everything inside a 12\ mm margin.)",
     .single = beside("record"),
     .words = "a4 letter"},
    {.name = "records",
     .value = "DIR",
     .section = records,
     .help = R"(with --batch, writes a record for each row that computed into DIR
(made if missing), named after the row's site: each run of
characters a file name cannot hold (/ \ : * ? " < > |, control
characters, bytes that are not UTF-8) becomes _, a run of dots one
dot; spaces, dots and dashes at the start go; at most 100 bytes.
row-N.pdf without a site (N: the row's number among the data rows,
from 1). A name given before (A to Z in either case counting as the
same) gets -2, -3 and so on. If a name exists in DIR, nothing is
written (status 2). A record that cannot be written fails its row,
with the reason in the error column. The names come from a first
reading of all rows, for which standard input is copied to a
temporary file)",
     .manual = R"(With
.BR \-\-batch ,
writes a record for each row that computed into the folder
.IR DIR ,
made with its parents if missing (see
.BR RECORDS ).)",
     .batch = always,
     .files = value_files::folder},
    {.name = "overwrite",
     .section = records,
     .help = "lets records replace files of the same names",
     .manual = "Lets a record replace a file of the same name.",
     .single = beside("record"),
     .batch = beside("records")},
    {.name = "locale",
     .value = "NAME",
     .section = output,
     .help = R"(number conventions of the shown values, such as de_DE
(default: the user's locale, from LC_ALL, LC_NUMERIC or LANG))",
     .manual = R"(The number conventions of the shown values, such as
.BR de_DE ;
by default the user's, from
.BR LC_ALL ,
.B LC_NUMERIC
or
.BR LANG .
With
.BR \-\-records ,
those of the records' numbers.)",
     .single = always,
     .batch = beside("records")},
    {.name = "json",
     .section = output,
     .help = R"(one JSON object on stdout: the unrounded values (null when not
finite), the texts, notes, verdicts and the request as it was read)",
     .manual = R"(Prints one JSON object on standard output, with the unrounded values, or
.B {"errors": [...]}
when the request fails.)",
     .single = always},
    {.name = "verify",
     .value = "FILE.pdf",
     .section = output,
     .help = R"(reads the inputs a record carries, computes them again and says
whether its results stand with this version: status 0 when they do,
1 naming what differs, 2 when the file is not a record)",
     .manual = R"(Reads the inputs and results that the record
.I FILE.pdf
carries in its metadata, computes them again with this version, and says whether the
record's results stand: exit status 0 when they do, 1 naming each result that differs,
2 when the file cannot be read or is not a Kestrel record.)",
     .stands_alone = true,
     .files = value_files::pdf_file},
    {.name = "help",
     .short_name = 'h',
     .section = output,
     .help = "this help",
     .manual = "Prints the usage and exits.",
     .stands_alone = true},
    {.name = "version",
     .section = output,
     .help = "the version",
     .manual = "Prints the version and exits.",
     .stands_alone = true},
});

constexpr std::array<section_spec, 6> sections{{
    {"Categories", "Categories", {}, {}},
    {"Values",
     R"(Values, read as the calculator reads its boxes ("," and "." both mark decimals))",
     "A value for a box the chosen categories do not use is ignored, with a note.",
     {}},
    {"Assessment", "Assessment",
     R"(Inputs the method does not cover (h at or below 3 m, a frequency outside range 2,
d or a at or below 0, a beam angle outside 0 to 180 degrees, a threshold that is
infinite, 0 or not a number) get a note on stderr, and in "notes" with --json.)",
     R"(.PP
Inputs the method does not cover (h at or below 3 m, a frequency outside range 2, d or a at
or below 0, a beam angle outside 0 to 180 degrees, a threshold that is infinite, 0 or not a
number) get a validity note on standard error, and in \(lqnotes\(rq with
.BR \-\-json .
A note never changes a number; it makes both verdicts \(lqassess further\(rq.)"},
    {"Batch", "Batch", {}, {}},
    {"Records",
     "Records",
     "With --records, --locale gives the conventions of the records' numbers.",
     {}},
    {"Output", "Output", {}, {}},
}};

constexpr std::string_view help_intro = R"(
Gives the EIRP thresholds, in W, below which a transmitter installation is compliant at
the assessment location under the conservative approach of ITU-T K.52 with the ICNIRP
limits: one for the general public, one (five times it) for occupational exposure.
)";

constexpr std::string_view help_end = R"(
Exit status: 0 computed; 1 the request (or a batch row) failed, its messages on stderr
(or in the error column); 2 a usage error, input that cannot be read, or output that
cannot be written.

Example:
  kestrel-eirp --range 1 --acc 1 --dir 1 --h 12
  General public: 2,513.27 W
  Occupational: 12,566.37 W
)";

constexpr std::array<std::string_view, 23> single_synopsis{
    "range",  "acc",   "dir",    "f",    "h",        "h2",    "a",        "d",
    "asl",    "alpha", "obw",    "eirp", "tx-power", "gain",  "loss",     "solve",
    "locale", "json",  "record", "site", "field",    "paper", "overwrite"};
constexpr std::array<std::string_view, 8> batch_synopsis{
    "batch", "delimiter", "jobs", "solve", "site-summary", "records", "overwrite", "locale"};
constexpr std::array<synopsis_form, 2> forms{{
    {run_mode::single, {}, single_synopsis},
    {run_mode::batch, "batch", batch_synopsis},
}};

constexpr const option_spec* lookup(std::string_view name) {
    for (const option_spec& o : table) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

// Each form names every option its mode takes, once, and an option that needs another comes
// after it, so that the usage can show it inside the other's brackets.
constexpr bool form_is_whole(const synopsis_form& form) {
    for (const option_spec& o : table) {
        const auto n = std::count(form.names.begin(), form.names.end(), o.name);
        if (n != (use_in(o, form.mode).allowed ? 1 : 0)) {
            return false;
        }
    }
    if (!form.chooser.empty() && (form.names.empty() || form.names.front() != form.chooser)) {
        return false;
    }
    for (std::size_t i = 0; i < form.names.size(); ++i) {
        const option_spec* o = lookup(form.names[i]);
        if (o == nullptr) {
            return false;
        }
        const std::string_view needs = use_in(*o, form.mode).needs;
        if (!needs.empty() &&
            std::find(form.names.begin(), form.names.begin() + static_cast<std::ptrdiff_t>(i),
                      needs) == form.names.begin() + static_cast<std::ptrdiff_t>(i)) {
            return false;
        }
    }
    return true;
}

constexpr bool table_is_sound() {
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (table[i].name == table[j].name) {
                return false;
            }
        }
        // Sections in the order of their headings, so that each is printed once.
        if (i > 0 && table[i].section < table[i - 1].section) {
            return false;
        }
        for (const mode_use& use : {table[i].single, table[i].batch}) {
            if (!use.needs.empty() && lookup(use.needs) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

static_assert(table_is_sound(), "option names are unique, sections in order, companions known");
static_assert(form_is_whole(forms[0]) && form_is_whole(forms[1]),
              "each usage form names every option of its mode once, after its companion");

// "--site goes with --record, the record it names"; "--jobs goes with --batch".
std::string goes_with(const option_spec& o) {
    std::string where;
    if (o.single.allowed && !o.single.needs.empty()) {
        where = "--" + std::string(o.single.needs);
    }
    if (o.batch.allowed) {
        where += where.empty() ? "" : " or ";
        where += "--" + std::string(o.batch.needs.empty() ? "batch" : o.batch.needs);
    }
    return "--" + std::string(o.name) + " goes with " + where + std::string(o.goes_with_note);
}

std::string indented(std::string_view text, std::size_t first, std::size_t rest) {
    std::string out(first, ' ');
    for (const char c : text) {
        out += c;
        if (c == '\n') {
            out.append(rest, ' ');
        }
    }
    return out + '\n';
}

// "[--range N]", "--batch FILE", "[--record FILE.pdf [--site NAME] [--overwrite]]".
std::string usage_item(const option_spec& o, bool bracketed) {
    std::string item = "--" + std::string(o.name);
    if (!o.value.empty()) {
        item += ' ';
        item += o.value;
    }
    return bracketed ? '[' + item + ']' : item;
}

} // namespace

std::span<const option_spec> option_table() {
    return table;
}

const section_spec& section_of(help_section section) {
    return sections.at(static_cast<std::size_t>(section));
}

std::span<const synopsis_form> synopsis_forms() {
    return forms;
}

const option_spec* find_option(std::string_view name) {
    return lookup(name);
}

std::vector<std::string> repeated_values(const option_values& given, std::string_view name) {
    std::vector<std::string> out;
    const auto it = given.find(name);
    if (it == given.end()) {
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = it->second.find('\0', start);
        out.push_back(it->second.substr(start, end - start));
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

option_values parse_options(const std::vector<std::string>& args) {
    option_values given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg.size() == 2 && arg[0] == '-') {
            for (const option_spec& o : table) {
                if (o.short_name != '\0' && o.short_name == arg[1]) {
                    arg = "--" + std::string(o.name);
                }
            }
        }
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            throw usage_error{"unexpected argument '" + arg + "'"};
        }
        const std::size_t eq = arg.find('=');
        const std::string name =
            arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const option_spec* option = lookup(name);
        if (option == nullptr) {
            throw usage_error{"unknown option '--" + name + "'"};
        }
        std::string value;
        if (!option->value.empty()) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw usage_error{"--" + name + " needs a value"};
            }
        } else if (eq != std::string::npos) {
            throw usage_error{"--" + name + " takes no value"};
        }
        if (option->repeatable) {
            // Values of a repeated option, NUL apart: no argument can hold one.
            auto [it, fresh] = given.emplace(name, std::string());
            if (!fresh) {
                it->second += '\0';
            }
            it->second += value;
            continue;
        }
        if (!given.emplace(name, std::move(value)).second) {
            throw usage_error{"--" + name + " is given twice"};
        }
    }
    return given;
}

void check_single_options(const option_values& given) {
    for (const option_spec& o : table) {
        if (!o.single.allowed && !o.stands_alone && o.batch.allowed && given.contains(o.name)) {
            throw usage_error{goes_with(o)};
        }
    }
}

void check_companions(const option_values& given) {
    for (const option_spec& o : table) {
        if (!o.single.needs.empty() && given.contains(o.name) && !given.contains(o.single.needs)) {
            throw usage_error{goes_with(o)};
        }
    }
}

void check_batch_options(const option_values& given) {
    for (const auto& [name, value] : given) {
        const option_spec* o = lookup(name);
        if (o == nullptr) {
            continue;
        }
        if (o->batch.allowed && (o->batch.needs.empty() || given.contains(o->batch.needs))) {
            continue;
        }
        if (!o->batch_refusal.empty()) {
            throw usage_error{"--" + name + ' ' + std::string(o->batch_refusal)};
        }
        throw usage_error{"--" + name + " cannot be combined with --batch" +
                          (o->batch.allowed ? " without --" + std::string(o->batch.needs) : "")};
    }
}

std::string usage_text() {
    // A group of options starts a line of its own.
    constexpr std::size_t width = 88;
    const std::string program = "kestrel-eirp";
    const std::string indent(std::string_view("Usage: ").size() + program.size() + 1, ' ');
    std::string out;
    bool first_form = true;
    for (const synopsis_form& form : forms) {
        std::string line = (first_form ? "Usage: " : "       ") + program;
        first_form = false;
        const auto& names = form.names;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const option_spec& o = *lookup(names[i]);
            std::string item = usage_item(o, o.name != form.chooser);
            bool group = false;
            // Those that need this one, inside its brackets.
            if (item.back() == ']') {
                std::string members;
                for (std::size_t j = i + 1; j < names.size(); ++j) {
                    const option_spec& m = *lookup(names[j]);
                    if (use_in(m, form.mode).needs == o.name) {
                        members += ' ' + usage_item(m, true);
                    }
                }
                if (!members.empty()) {
                    item.insert(item.size() - 1, members);
                    group = true;
                }
            }
            if (use_in(o, form.mode).needs.empty()) {
                if (group || line.size() + 1 + item.size() > width) {
                    out += line + '\n';
                    line = indent + item;
                } else {
                    line += ' ' + item;
                }
            }
        }
        out += line + '\n';
    }
    return out;
}

std::string help_text() {
    constexpr std::size_t column = 16;
    std::string out = usage_text();
    out += help_intro;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const section_spec& section = sections[s];
        out += '\n';
        out += section.heading;
        out += ":\n";
        for (const option_spec& o : table) {
            if (static_cast<std::size_t>(o.section) != s) {
                continue;
            }
            std::string head = "  ";
            if (o.short_name != '\0') {
                head += '-';
                head += o.short_name;
                head += ", ";
            }
            head += usage_item(o, false);
            if (head.size() < column) {
                head.append(column - head.size(), ' ');
                out += head + indented(o.help, 0, column);
            } else {
                out += head + '\n' + indented(o.help, column, column);
            }
        }
        if (!section.help_note.empty()) {
            out += indented(section.help_note, 2, 2);
        }
    }
    out += help_end;
    return out;
}

} // namespace kestrel::cli
