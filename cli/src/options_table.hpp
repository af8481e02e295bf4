// The options' table, their sections, the texts around them and the synopsis of each mode:
// the data the parser, --help, the manual page and the completion are made from. Included
// by options.cpp alone, so that the table stays a constant expression its checks can read.
#pragma once

#include "options.hpp"

#include <array>
#include <string_view>

namespace kestrel::cli::options_data {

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
     .help = R"(also every h above 3 m, to the millimetre and at most 1 000 000 m,
at which each verdict is "compliant", as intervals, and the minimum
height: the lowest from which every greater h is (or none))",
     .manual = R"(With
.BR \-\-eirp ,
also every h above 3 m, to the millimetre and at most 1\~000\~000 m, at which each verdict
is \(lqcompliant\(rq, as intervals exact to the millimetre, and the minimum height: the
lowest h from which every greater one is compliant, or \(lqnone\(rq.)",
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
(EIRP / threshold), with --solve h min_h_public_m,
min_h_occupational_m, compliant_h_public_m and
compliant_h_occupational_m, then notes and error. A unit after a
name, such as eirp (W) or f [MHz], must be the column's. Exit
status 1 when a row failed.)",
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
    {.name = "decimal-mark",
     .value = "C",
     .section = help_section::batch,
     .help = R"(. or , in the numbers written (default: , where the delimiter is
;, as in the locales that use it, and . otherwise); never grouping)",
     .manual = R"(The decimal mark of the numbers written,
.B .
or
.BR , .
By default it is
.B ,
where the delimiter is
.BR ; ,
the convention of the locales that use that delimiter, so that their spreadsheets read
the numbers as numbers, and
.B .
otherwise. Digits are never grouped.)",
     .batch = always,
     .words = ". ,"},
    {.name = "encoding",
     .value = "NAME",
     .section = help_section::batch,
     .help = R"(utf-8 (the default) or windows-1252 (also latin-1), as spreadsheets
save "ANSI" CSV; a decoded input is written as UTF-8 with a BOM)",
     .manual = R"(The encoding of the input:
.B utf\-8
(the default) or
.BR windows\-1252 ,
also called
.BR latin\-1 ,
as spreadsheets save \(lqANSI\(rq CSV files in western locales. A decoded input is written
as UTF\-8 with a byte-order mark, so that a spreadsheet reopens it in the right encoding.
Input that is not UTF\-8 without this option gets a note naming its first such line.)",
     .batch = always,
     .words = "utf-8 windows-1252 latin-1"},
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
     .batch = beside("records"),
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
temporary file. With --site-summary, also a site record for each
named site in DIR/sites, named the same way: every transmitter of
the site, the totals, the verdicts and the notes)",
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

// The position of an entry is its meaning: section_of uses the enumerator of help_section as the
// index, and help_text matches an option's section against the index. An entry moved without the
// enumeration would put options under the wrong heading, and the build would not notice, since
// table_is_sound looks at the options' sections and not at this array. The four fields are the
// manual's name, the --help heading, the --help note and the manual note. The heading has no colon
// because help_text adds it. A --help note is plain text without a final newline; a manual note is
// roff, copied unescaped.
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

// Follows the usage directly and is copied as it stands, so its line breaks are the ones the user
// sees. The newline right after the opening parenthesis makes the blank line below the usage,
// which already ends its last line. The one at the end closes the paragraph, and help_text adds
// another before each section heading, so a single blank line separates them. The text is plain
// and not roff: it does not reach the manual page through the option table's generator.
constexpr std::string_view help_intro = R"(
Gives the EIRP thresholds, in W, below which a transmitter installation is compliant at
the assessment location under the conservative approach of ITU-T K.52 with the ICNIRP
limits: one for the general public, one (five times it) for occupational exposure.
)";

// Closes --help after the last section, with a leading newline for the blank line and a final one
// to end the output. The exit statuses restate what the program returns, so they have to change
// together with it: main, for instance, returns 2 when memory runs out or when closing standard
// output reports a failed write. In the example the occupational value is five times the public
// one before rounding: 5 times the printed 2,513.27 would be 12,566.35, while 12,566.37 comes from
// the unrounded threshold.
constexpr std::string_view help_end = R"(
Exit status: 0 computed; 1 the request (or a batch row) failed, its messages on stderr
(or in the error column); 2 a usage error, input that cannot be read, or output that
cannot be written.

Example:
  kestrel-eirp --range 1 --acc 1 --dir 1 --h 12
  General public: 2,513.27 W
  Occupational: 12,566.37 W
)";

// The order is that of the usage and the manual's synopsis, and need not be the table's: "locale"
// and "json" come before "record" here and after it there. What needs another option follows it:
// "gain" and "loss" after "tx-power", and "site", "field", "paper" and "overwrite" after "record".
// An option whose `single` is allowed must be listed once, or the build fails. The size has to be
// kept in step: too small does not compile, and too large leaves an empty name that the check
// rejects. --verify, --help and --version are absent because neither mode takes them.
constexpr std::array<std::string_view, 23> single_synopsis{
    "range",  "acc",   "dir",    "f",    "h",        "h2",    "a",        "d",
    "asl",    "alpha", "obw",    "eirp", "tx-power", "gain",  "loss",     "solve",
    "locale", "json",  "record", "site", "field",    "paper", "overwrite"};
// "batch" leads because it is this form's chooser and form_is_whole requires it in front.
// "overwrite", "locale" and "paper" follow "records", which they need in this mode, so the usage
// shows "[--records DIR [--overwrite] [--locale NAME] [--paper SIZE]]". "solve", "locale", "paper"
// and "overwrite" are in both lists, and their companions may differ between them: "locale" stands
// by itself in the single form and needs "records" here. "record" is left out although it
// resembles "records", since a batch refuses it.
constexpr std::array<std::string_view, 11> batch_synopsis{
    "batch",        "delimiter", "decimal-mark", "encoding", "jobs", "solve",
    "site-summary", "records",   "overwrite",    "locale",   "paper"};
// Printed in this order, the first after "Usage: " and the next aligned below it. The single form
// has an empty chooser, so its options are all shown in brackets; the batch form shows "--batch
// FILE" without them. The names are spans over the two arrays above, which own the data, so those
// arrays have to stay at namespace scope for the spans to remain valid. The static_assert in
// options.cpp names forms[0] and forms[1] one by one; a third form would need its own check there,
// because usage_text and the manual's generator dereference the looked-up names without a test.
constexpr std::array<synopsis_form, 2> forms{{
    {run_mode::single, {}, single_synopsis},
    {run_mode::batch, "batch", batch_synopsis},
}};

} // namespace kestrel::cli::options_data
