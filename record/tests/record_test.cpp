// Records of every kind, read back with the poppler tools; the picture reader; the number
// texts; the safe write.
//
// To look at the records: KESTREL_RECORD_KEEP=DIR keeps every PDF written in DIR, and
// KESTREL_RECORD_PICTURES=DIR paints them with the real pictures instead of stand-ins.
#include "font_coverage.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/picture_file.hpp"
#include "kestrel/record_pdf.hpp"
#include "kestrel/shipped_fonts.hpp"
#include "kestrel/test_support.hpp"
#include "pdf_tools.hpp"
#include "picture_encoding.hpp"
#include "record_numbers.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <regex>
#include <tuple>

namespace kestrel {
namespace {

namespace tools = pdf_tools;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The defaults are a decimal point and commas between groups, as the texts expected further down
// show: 2,513.27.
number_conventions english() {
    return {};
}

number_conventions german() {
    number_conventions c;
    c.decimal_separator = ",";
    c.group_separator = ".";
    return c;
}

// The group separator is a narrow no-break space, three bytes in UTF-8. Code that handles
// separators must therefore take a string and its size, not one char.
number_conventions french() {
    number_conventions c;
    c.decimal_separator = ",";
    c.group_separator = "\u202F";
    return c;
}

const char* const picture_names[] = {"acc1.bmp",  "acc2.bmp", "acc3.bmp",
                                     "acc4a.bmp", "dir1.bmp", "dir2.bmp"};

// Stand-ins for the six sketches: a frame, a cross and the file's name.
void draw_pictures(const QString& folder) {
    // The assertion in this loop returns from the function only, which is why it has to be void.
    // Called from SetUp, a failure still keeps the test body from running.
    for (const char* name : picture_names) {
        QImage image(640, 520, QImage::Format_RGB888);
        image.fill(QColor(235, 243, 250));
        QPainter p(&image);
        p.setPen(QPen(Qt::darkBlue, 6));
        p.drawRect(image.rect().adjusted(3, 3, -3, -3));
        p.drawLine(0, 0, 640, 520);
        p.drawLine(0, 520, 640, 0);
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 40));
        p.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(name));
        // The painter has to let go of the image before it is saved.
        p.end();
        ASSERT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(name)), "BMP"));
    }
}

// What each picture file holds for a case.
enum class pictures { all, acc3_missing_dir2_folder, acc4a_pipe_dir2_truncated };

// The cases fill this struct by position, so a new member belongs at the end, with a default. One
// put in the middle would shift the numbers of each case that spells them out.
struct record_case {
    const char* name;
    choice codes;
    number_conventions conventions;
    std::optional<double> eirp;
    bool solved = false;
    std::vector<std::string> notes = {};
    std::string site = "Rooftop 12, Main Street";
    pictures files = pictures::all;
    // Inputs; beam angles in degrees and side lobes in dB, as typed.
    double h = 12, h2 = 7, a = 6, d = 25, f = 900, asl_db = -13, alpha = 6, obw = 8;
};

void PrintTo(const record_case& c, std::ostream* os) {
    *os << c.name;
}

// The shortest text that reads back as the same double, with the decimal separator of the
// conventions and no group separators: 2513.2741228718346 becomes "2513,2741228718346" in German.
// It serves both as what a user typed and as the full value looked for on the page.
std::string plain(double v, const number_conventions& conv) {
    char buf[64];
    // Zero is named separately because it lies below 1e-5 and would otherwise be written with an
    // exponent. Within these bounds the fixed form has few enough digits to fit the buffer with
    // room to spare.
    const bool positional = v == 0 || (std::fabs(v) >= 1e-5 && std::fabs(v) < 1e16);
    const auto res =
        std::to_chars(buf, buf + sizeof buf, v,
                      positional ? std::chars_format::fixed : std::chars_format::scientific);
    // to_chars writes no terminating zero, so the end comes from the pointer it returns.
    std::string s(buf, res.ptr);
    const std::size_t point = s.find('.');
    if (point != std::string::npos) {
        s.replace(point, 1, conv.decimal_separator);
    }
    return s;
}

// The lowest h from 3 m up to 300 m at which the threshold exceeds the EIRP, to the
// millimetre; none when there is none.
std::optional<double> lowest_height(const choice& codes, inputs in, double eirp,
                                    bool occupational) {
    // Counting whole millimetres and dividing each time keeps rounding errors from adding up over
    // the 297,001 steps. The scan goes upwards and stops at the first height that will do, so it
    // assumes nothing about how the threshold changes with h. A threshold that is not a number
    // fails the comparison and is passed over.
    for (int mm = 3000; mm <= 300000; ++mm) {
        in.h = mm / 1000.0;
        const thresholds t = compute_thresholds(codes, in);
        if (eirp < (occupational ? t.eirp_occupational : t.eirp_public)) {
            return in.h;
        }
    }
    return std::nullopt;
}

// The entries and the record the window would hand over for a case.
record_data record_for(const record_case& c) {
    // Builds the record in the order its parts depend on each other: the inputs that the
    // categories ask for, then the thresholds from them, then the texts, verdicts and ratios from
    // the thresholds. An input that the codes do not ask for is neither listed nor set, whatever
    // the case holds.
    record_data d;
    d.site = c.site;
    d.timestamp = "2025-03-14T10:22:05+01:00";
    d.program_version = "1.0.0";
    d.codes = c.codes;
    d.conventions = c.conventions;
    // Keeps the text as typed beside the number. Callers set d.values themselves, because some
    // inputs are converted on the way.
    const auto entry = [&](const char* symbol, const char* description, const char* unit,
                           double value) {
        std::string typed = plain(value, c.conventions);
        d.entries.push_back({symbol, description, unit, typed, value});
    };
    // The frequency is an input in range 2 only. In the other ranges the case's f stays unused.
    if (c.codes.range == 2) {
        entry("f", "precise frequency", "MHz", c.f);
        d.values.f = c.f;
    }
    entry("h", "height of the centre of radiation", "m", c.h);
    d.values.h = c.h;
    if (c.codes.acc == 3) {
        entry("h'", "height of the adjacent building", "m", c.h2);
        d.values.h2 = c.h2;
    }
    if (c.codes.acc == 4) {
        entry("a", "radius of the exclusion area", "m", c.a);
        d.values.a = c.a;
    }
    if (c.codes.acc == 2 || c.codes.acc == 3) {
        entry("d", "distance to the adjacent building", "m", c.d);
        d.values.d = c.d;
    }
    if (c.codes.dir >= 2) {
        entry("A", "maximum side-lobe amplitude with respect to the maximum", "dB", c.asl_db);
        // The entry keeps the decibels as typed, while the calculation takes a plain ratio. The
        // angles below are split in the same way, degrees for the page and radians for the
        // thresholds.
        d.values.asl = ratio_from_db(c.asl_db);
        // The beam's width and tilt are asked for only where the category has no adjacent
        // building; with categories 2 and 3 the side lobes are the only directivity input.
        if (c.codes.acc == 1 || c.codes.acc == 4) {
            entry("\u03B8", "vertical half-power beamwidth", "deg", c.obw);
            entry("\u03B1", "beam tilt", "deg", c.alpha);
            d.values.obw = radians_from_degrees(c.obw);
            d.values.alpha = radians_from_degrees(c.alpha);
        }
    }
    // Needs each input above to be set already; one added after this line would be shown on the
    // page but not counted.
    d.result = compute_thresholds(c.codes, d.values);
    d.public_text = format_eirp(d.result.eirp_public, c.conventions);
    d.occupational_text = format_eirp(d.result.eirp_occupational, c.conventions);
    d.eirp_w = c.eirp;
    // Without an EIRP the verdicts and ratios stay unset, and the page is expected to say that
    // none was given.
    if (c.eirp) {
        // A threshold that is not a number makes the comparison false and so gives "assess
        // further". An infinite one makes any finite EIRP compliant, with a ratio of 0.
        const auto verdict = [&](double t) { return *c.eirp < t ? "compliant" : "assess further"; };
        d.public_verdict = verdict(d.result.eirp_public);
        d.occupational_verdict = verdict(d.result.eirp_occupational);
        d.ratio_public = *c.eirp / d.result.eirp_public;
        d.ratio_occupational = *c.eirp / d.result.eirp_occupational;
    }
    d.solved = c.solved;
    // A case may ask for the heights and give no EIRP, as the one named NaN does. The heights then
    // stay empty, and the page is expected to show "none" for both.
    if (c.solved && c.eirp) {
        d.min_h_public_m = lowest_height(c.codes, d.values, *c.eirp, false);
        d.min_h_occupational_m = lowest_height(c.codes, d.values, *c.eirp, true);
    }
    d.notes = c.notes;
    return d;
}

// Digits as written, without the group separators between them.
std::string ungrouped(std::string text, const std::string& separator) {
    // After an erase the search goes on from the same place, and after a separator that is kept it
    // goes on behind it, so the loop moves forward either way. "2.513,27" with "." becomes
    // "2513,27", while a full stop after a word stays.
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, at)) {
        // The bounds are tested before the neighbours are read, since a separator may stand first
        // or last. The casts are needed because isdigit is undefined for negative values, which
        // the bytes of UTF-8 letters are where char is signed.
        const bool between_digits =
            at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])) &&
            at + separator.size() < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[at + separator.size()]));
        if (between_digits) {
            text.erase(at, separator.size());
        } else {
            at += separator.size();
        }
    }
    return text;
}

// A folder with the pictures for each test; KESTREL_RECORD_KEEP keeps what it writes.
class record_files : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that could not be made.
        ASSERT_TRUE(folder_.isValid());
        pictures_ = folder_.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures_);
        const QByteArray real = qgetenv("KESTREL_RECORD_PICTURES");
        if (real.isEmpty()) {
            draw_pictures(pictures_);
        } else {
            for (const char* name : picture_names) {
                // Copies, because the tests delete, shorten and overwrite pictures, and the folder
                // named in the environment must stay as it is.
                QFile::copy(QDir(QString::fromLocal8Bit(real)).filePath(QString::fromLatin1(name)),
                            QDir(pictures_).filePath(QString::fromLatin1(name)));
            }
        }
    }

    static void keep(const QString& pdf, const char* name) {
        const QByteArray dir = qgetenv("KESTREL_RECORD_KEEP");
        if (!dir.isEmpty()) {
            const QString to = QDir(QString::fromLocal8Bit(dir))
                                   .filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
            // QFile::copy refuses to write over a file, so without this the PDF of an earlier run
            // would stay and be taken for the new one.
            QFile::remove(to);
            QFile::copy(pdf, to);
        }
    }

    // Removed with all it holds when the test ends. What should outlast the test has to go through
    // keep().
    QTemporaryDir folder_;
    QString pictures_;
};

// Gives the parameterised test the same folder and pictures as the TEST_F tests on record_files.
class records : public record_files, public testing::WithParamInterface<record_case> {};

// Takes one case through the whole path: spoil the pictures if the case says so, write the PDF,
// read its text back and look for each thing the record was given. The expected texts come from
// the record_data, not from the page.
TEST_P(records, show_everything) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    const record_case& c = GetParam();
    const QDir pics(pictures_);
    if (c.files == pictures::acc3_missing_dir2_folder) {
        // The picture is gone for acc3, while dir2 becomes a folder of the same name. The file has
        // to be removed first, or mkdir would find the name taken.
        QFile::remove(pics.filePath(QStringLiteral("acc3.bmp")));
        QFile::remove(pics.filePath(QStringLiteral("dir2.bmp")));
        pics.mkdir(QStringLiteral("dir2.bmp"));
    } else if (c.files == pictures::acc4a_pipe_dir2_truncated) {
        const QString pipe = pics.filePath(QStringLiteral("acc4a.bmp"));
        // The picture has to go before a pipe can have its name. Nothing writes to the pipe, so a
        // plain blocking open would wait for ever: that this test ends at all is part of what it
        // shows.
        QFile::remove(pipe);
        ASSERT_TRUE(platform::make_named_pipe(pipe.toStdString()));
        QFile bmp(pics.filePath(QStringLiteral("dir2.bmp")));
        // Half the file keeps the header whole and loses rows of pixels, so only a check of the
        // length against the header can tell.
        ASSERT_TRUE(bmp.resize(bmp.size() / 2));
    }

    const record_data d = record_for(c);
    const QString path = folder_.filePath(QStringLiteral("record.pdf"));
    QString error;
    ASSERT_TRUE(write_record(d, path, pictures_, false, error)) << error.toStdString();
    keep(path, c.name);
    const std::string file = QFile::encodeName(path).toStdString();

    // A page unless the notes need more.
    EXPECT_EQ(tools::pages(file), c.notes.size() > 10 ? 2 : 1);
    EXPECT_TRUE(tools::pages_numbered(file));
    const tools::font_list fonts = tools::fonts(file);
    EXPECT_GE(fonts.count, 1);
    // What follows << is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(fonts.not_embedded.empty()) << fonts.not_embedded.front();

    const std::string text = tools::text(file);
    // Where a line wraps and how wide a gap is belong to the layout, so both sides are compared
    // without white space: "Main Street" broken over two lines is still found.
    const std::string flat = tools::squeezed(text);
    // For the full thresholds only. The page groups their digits and plain() does not, so the
    // separators between digits are taken out of the page's text before the search.
    const std::string digits = ungrouped(flat, c.conventions.group_separator);
    const auto has = [&](const std::string& s) {
        return flat.find(tools::squeezed(s)) != std::string::npos;
    };
    EXPECT_TRUE(has(c.site.empty() ? "not given" : c.site)) << text;
    EXPECT_TRUE(has("2025-03-14T10:22:05+01:00"));
    EXPECT_TRUE(has("Kestrel 1.0.0"));
    EXPECT_TRUE(has("ITU-T Recommendation K.52 conservative approach with the ICNIRP limits"));
    EXPECT_TRUE(has(d.public_text + " W")) << d.public_text << '\n' << text;
    EXPECT_TRUE(has(d.occupational_text + " W")) << d.occupational_text;
    // The exact value has to be on the page as well as the rounded one. Zero, infinity and NaN are
    // left to the two checks above, which cover their texts.
    for (const double full : {d.result.eirp_public, d.result.eirp_occupational}) {
        if (std::isfinite(full) && full != 0) {
            EXPECT_NE(digits.find(plain(full, c.conventions) + "W"), std::string::npos)
                << plain(full, c.conventions) << '\n'
                << text;
        }
    }
    for (const record_input& e : d.entries) {
        EXPECT_TRUE(has(e.description)) << e.description;
        EXPECT_TRUE(has(e.typed)) << e.typed;
    }
    // The range codes start at 1, so the first entry only fills the place of 0.
    const char* ranges[] = {"", "100 - 400 MHz", "400 - 2 000 MHz", "2 000 - 300 000 MHz"};
    EXPECT_TRUE(has(ranges[c.codes.range]));
    EXPECT_TRUE(has("Accessibility category " + std::to_string(c.codes.acc)));
    EXPECT_TRUE(has("Directivity category " + std::to_string(c.codes.dir)));
    // The captions whole, as the window shows them.
    for (const QString& key :
         {QStringLiteral("acc%1").arg(c.codes.acc), QStringLiteral("dir%1").arg(c.codes.dir)}) {
        // The expected caption is read from the program's own resources. A changed wording
        // therefore needs no change here, but a caption cut short on the page fails.
        QFile caption(QStringLiteral(":/kestrel/record/%1.Text").arg(key));
        ASSERT_TRUE(caption.open(QIODevice::ReadOnly)) << key.toStdString();
        EXPECT_TRUE(has(caption.readAll().toStdString())) << key.toStdString();
    }
    if (c.eirp) {
        EXPECT_TRUE(has("Exposure ratio (EIRP / threshold)"));
        EXPECT_TRUE(has(d.public_verdict));
        EXPECT_TRUE(has(d.occupational_verdict));
        // Zero watts has no finite level, so the dBm text is looked for only above it. For 1500 W
        // it is 10 * 3.176 + 30, about 61.76 dBm.
        if (*c.eirp > 0) {
            const std::string dbm = format_eirp(10 * std::log10(*c.eirp) + 30, c.conventions);
            EXPECT_TRUE(has(dbm + " dBm")) << dbm;
        }
    } else {
        EXPECT_TRUE(has("not given, so no verdict"));
    }
    if (c.solved) {
        EXPECT_TRUE(has("Minimum height h"));
        // A height found by the scan is in whole millimetres, and rounding it to the nearest
        // centimetre could show one that does not comply yet. 12.341 m therefore has to appear as
        // 12.35 m. An empty height has to appear as "none".
        for (const std::optional<double>& h : {d.min_h_public_m, d.min_h_occupational_m}) {
            // Shown to the centimetre, never lower than it is.
            EXPECT_TRUE(h ? has(format_eirp(std::ceil(*h * 100) / 100, c.conventions) + " m")
                          : has("none"));
        }
    }
    // Notes may be left out, but not silently: those not found are counted, and the page has to
    // name that very number. At least one note has to be there in full.
    std::size_t notes_shown = 0;
    for (const std::string& n : c.notes) {
        notes_shown += has(n) ? 1 : 0;
    }
    if (notes_shown < c.notes.size()) {
        EXPECT_TRUE(
            has("\u2026 and " + std::to_string(c.notes.size() - notes_shown) + " more notes"))
            << notes_shown << " of " << c.notes.size() << " notes shown\n"
            << text;
        EXPECT_GT(notes_shown, 0U);
    }
    if (c.files == pictures::acc3_missing_dir2_folder) {
        // The reasons are those that the picture reader gives for the same damage, each behind the
        // name of its file. The record itself was still written, so a bad picture is reported and
        // does not stop the PDF.
        EXPECT_TRUE(has("acc3.bmp: missing"));
        EXPECT_TRUE(has("dir2.bmp: not a regular file"));
    } else if (c.files == pictures::acc4a_pipe_dir2_truncated) {
        EXPECT_TRUE(has("acc4a.bmp: not a regular file"));
        EXPECT_TRUE(has("dir2.bmp: not a readable picture"));
    } else {
        EXPECT_FALSE(has("Picture not available"));
    }
}

// The number makes each note a text of its own, and the colon closes it. Without the colon "Note
// 1" would be found inside "Note 11", and a lost note would go unnoticed.
std::vector<std::string> many_notes(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back("Note " + std::to_string(i) +
                      ": the height h is close to the height of the adjacent building, so the "
                      "threshold depends strongly on h.");
    }
    return out;
}

const std::string long_site =
    "Transmitter site of the regional broadcasting and mobile network operators on the roof "
    "of the municipal water tower at the north end of the industrial estate, shared by four "
    "operators with sector antennas on three masts and a microwave dish pointing to the hill "
    "station, access through the stairwell of bl. 7";

// The three codes are range, accessibility and directivity, in the order the case names spell
// them. Each value of each code occurs at least once, though not each combination. The numbers at
// the end of a case are h, h', a, d, f, side lobes, tilt and beamwidth, and those left out keep
// their defaults.
INSTANTIATE_TEST_SUITE_P(
    every_kind, records,
    testing::Values(
        record_case{"range1_acc1_dir1_plain", {1, 1, 1}, english(), std::nullopt},
        record_case{
            "range2_acc4_dir2_typical",
            {2, 4, 2},
            english(),
            1500.0,
            true,
            {"The exclusion area is assumed to be a circle of radius a around the antenna."},
            "Water tower north, roof \u2013 sector 2"},
        record_case{"range2_acc3_dir2_german_solved",
                    {2, 3, 2},
                    german(),
                    2500.5,
                    true,
                    {"The height h is below the height h' of the adjacent building.",
                     "The side-lobe amplitude was typed without a minus sign; it is read as "
                     "negative."},
                    "Wasserturm Nord, Dach – Sektor 2 (Ø 3 m)",
                    pictures::all,
                    12.5,
                    14,
                    6,
                    25},
        record_case{"range3_acc4_dir3_french_assess_further",
                    {3, 4, 3},
                    french(),
                    1.0e6,
                    true,
                    {"The exclusion area is small compared with h."},
                    "Château d'eau, toit – secteur 3"},
        record_case{
            "range1_acc2_dir1_long_site", {1, 2, 1}, english(), 800.0, false, {}, long_site},
        record_case{
            "range2_acc1_dir3_many_notes", {2, 1, 3}, english(), 50.0, false, many_notes(40)},
        record_case{"range3_acc3_dir3_missing_pictures",
                    {3, 3, 3},
                    english(),
                    1e5,
                    false,
                    {},
                    "",
                    pictures::acc3_missing_dir2_folder},
        record_case{"range1_acc4_dir2_unreadable_pictures",
                    {1, 4, 2},
                    german(),
                    0.0,
                    false,
                    {},
                    "Mast 4",
                    pictures::acc4a_pipe_dir2_truncated},
        // Side lobes that underflow to 0 and a beam of no width: both candidates infinite.
        record_case{"range1_acc1_dir2_infinite",
                    {1, 1, 2},
                    english(),
                    100.0,
                    false,
                    {},
                    "Inf",
                    pictures::all,
                    12,
                    7,
                    6,
                    25,
                    900,
                    -4000,
                    0,
                    0},
        // No frequency: every threshold is 0.
        record_case{"range2_acc2_dir2_zero",
                    {2, 2, 2},
                    english(),
                    100.0,
                    false,
                    {},
                    "Zero",
                    pictures::all,
                    12,
                    7,
                    6,
                    25,
                    0},
        // h equal to h' at d 0: 0 / 0 in the building term.
        record_case{"range3_acc3_dir1_not_a_number",
                    {3, 3, 1},
                    french(),
                    std::nullopt,
                    true,
                    {},
                    "NaN",
                    pictures::all,
                    9,
                    9,
                    6,
                    0},
        record_case{"range2_acc4_dir1_low_h",
                    {2, 4, 1},
                    english(),
                    10.0,
                    false,
                    {},
                    "Low",
                    pictures::all,
                    2.5,
                    7,
                    1,
                    25,
                    1800}));

// Everything at once too long, too many or too large: as many pages as it takes, every
// note and the whole site name on them, every page numbered.
TEST_F(record_files, take_the_pages_they_need_at_the_extremes) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    // The members after the notes keep their defaults. Much of the record is then made larger by
    // hand below, beyond what record_for would produce from a case.
    record_case c{"extremes", {1, 4, 2}, english(), 1e300, true, many_notes(60)};
    record_data d = record_for(c);
    // The first 2000 characters have no space, so the name cannot be broken between words there
    // and has to be split inside one.
    d.site = std::string(2000, 'x') + " " + long_site + " " + long_site;
    d.timestamp = "2025-03-14T10:22:05+01:00 " + std::string(200, 't');
    d.program_version = "1.0.0-" + std::string(100, 'v');
    for (int i = 0; i < 12; ++i) {
        // The symbols s0 to s11 are looked for later, one for each added row. The rest of a row is
        // a long description and 200 digits, also without a space to break at.
        d.entries.push_back(
            {"s" + std::to_string(i), std::string(150, 'q'), "m", std::string(200, '9'), 1e300});
    }
    // Squared, 1e150 is 1e300, still below the largest double of about 1.8e308.
    d.values.h = 1e150; // thresholds near the top of the doubles
    // The results from record_for belong to the old h, so the thresholds and both texts are made
    // again to agree with the new one.
    d.result = compute_thresholds(d.codes, d.values);
    d.public_text = format_eirp(d.result.eirp_public, d.conventions);
    d.occupational_text = format_eirp(d.result.eirp_occupational, d.conventions);
    // The scan in lowest_height ends at 300 m and can never return infinity, so it is set by hand
    // to see that the page can hold it.
    d.min_h_occupational_m = inf;
    for (std::string& n : d.notes) {
        n += " " + long_site;
    }
    const QString path = folder_.filePath(QStringLiteral("extremes.pdf"));
    QString error;
    ASSERT_TRUE(write_record(d, path, pictures_, true, error)) << error.toStdString();
    keep(path, "extremes");
    const std::string file = QFile::encodeName(path).toStdString();
    EXPECT_GE(tools::pages(file), 2);
    EXPECT_TRUE(tools::pages_numbered(file));
    const std::string flat = tools::squeezed(tools::text(file));
    // The site is taken from d and not from c, whose name was replaced above.
    EXPECT_NE(flat.find(tools::squeezed(d.site)), std::string::npos) << "the whole name";
    for (const std::string& n : d.notes) {
        EXPECT_NE(flat.find(tools::squeezed(n)), std::string::npos) << n;
    }
    for (const record_input& e : d.entries) {
        EXPECT_NE(flat.find(e.symbol), std::string::npos) << "every input has its row";
    }
    // The line that counts notes left out would contain this once the spaces are gone. Here all of
    // them have to be printed.
    EXPECT_EQ(flat.find("morenotes"), std::string::npos);
    int status = 0;
    const std::string info = tools::run({"pdfinfo", file}, status);
    // The document's title is checked through pdfinfo, apart from the text on the pages. The long
    // name stands at the end of the site as well, behind the 2000 characters.
    EXPECT_NE(tools::squeezed(info).find(tools::squeezed(long_site)), std::string::npos)
        << "the whole name in the title";
}

// However crowded: every note and the whole site name on the pages, each page numbered.
TEST_F(record_files, crowded_pages_keep_every_note_and_the_whole_site_name) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    std::string long_name;
    while (long_name.size() < 600) {
        // The running length makes each repetition different, so a page that lost one or showed
        // one twice would not match the whole name.
        long_name += "Transmitter site on the municipal water tower, north end " +
                     std::to_string(long_name.size()) + " ";
    }
    // The loop ends at 600 or a little above, and this brings it to 600 exactly. The text is
    // ASCII, so the cut cannot split a letter.
    long_name.resize(600);
    const std::vector<std::pair<const char*, std::string>> sites{
        {"short", "Mast 7"},
        {"four lines", "North mast\nRoof of block C\nMain Street 12\nCity of Anytown"},
        {"600 characters", long_name},
    };
    for (const auto& [what, site] : sites) {
        // Each further note pushes what comes after it lower, so that over the eight counts and
        // three names the end of a page falls in many different places.
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(std::string(what) + ", " + std::to_string(n) + " notes");
            record_case c{"crowded", {2, 1, 3}, english(), 50.0, true, many_notes(n), site};
            const record_data d = record_for(c);
            const QString path = folder_.filePath(QStringLiteral("crowded.pdf"));
            QString error;
            // The same file is written 24 times, so replacing it has to be allowed.
            ASSERT_TRUE(write_record(d, path, pictures_, true, error)) << error.toStdString();
            const std::string file = QFile::encodeName(path).toStdString();
            EXPECT_TRUE(tools::pages_numbered(file));
            const std::string flat = tools::squeezed(tools::text(file));
            // The name of four lines is compared without its line breaks too, so it does not
            // matter whether the page keeps them or makes them spaces.
            EXPECT_NE(flat.find(tools::squeezed(site)), std::string::npos) << "the whole name";
            for (const std::string& note : d.notes) {
                EXPECT_NE(flat.find(tools::squeezed(note)), std::string::npos) << note;
            }
            EXPECT_EQ(flat.find("morenotes"), std::string::npos) << "nothing left out";
        }
    }
}

// Around the threshold the ratio shown agrees with the verdict: at or below it 1.000 and
// compliant, above it more than 1 and assess further.
TEST_F(record_files, the_ratio_shown_agrees_with_the_verdict_at_the_threshold) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    const choice codes{1, 1, 1};
    // Has to be the default h of record_case. record_for works the threshold out again from that,
    // and with another height the factors below would no longer lie on either side of it.
    const inputs in{.h = 12};
    const double threshold = compute_thresholds(codes, in).eirp_public;
    // The last case shows the direction of the rounding: 1.000001 to the nearest would read 1.000
    // beside "assess further", so it has to be 1.001. For the first, 0.999999 rounded up is 1.000,
    // which still agrees with "compliant".
    const std::vector<std::tuple<double, const char*, const char*>> cases{
        {1 - 1e-6, "1.000", "compliant"},
        {1, "1.000", "compliant"},
        {1 + 1e-6, "1.001", "assess further"},
    };
    for (const auto& [factor, ratio, verdict] : cases) {
        SCOPED_TRACE(factor);
        record_case c{"boundary", codes, english(), threshold * factor};
        record_data d = record_for(c);
        // Replaces the verdict and ratio of record_for, whose strict comparison puts an EIRP equal
        // to the threshold on the other side. Only the public values are replaced.
        const installation_verdicts v = judge_installation(assess(codes, d.values), *d.eirp_w);
        d.public_verdict = verdict_text(v.public_verdict);
        d.ratio_public = v.ratio_public;
        EXPECT_EQ(d.public_verdict, verdict);
        const QString path = folder_.filePath(QStringLiteral("boundary.pdf"));
        QString error;
        ASSERT_TRUE(write_record(d, path, pictures_, true, error)) << error.toStdString();
        int status = 0;
        // This test needs the columns, so it calls pdftotext with -layout: the label and its two
        // numbers then stay on one line, with spaces between them.
        const std::string text = tools::run(
            {"pdftotext", "-layout", QFile::encodeName(path).toStdString(), "-"}, status);
        // Matches the row by its label. The first group is the public ratio and the second the
        // occupational one, and only the first is compared.
        const std::regex row(R"(rounded up +([0-9.]+) +([0-9.]+))");
        std::smatch found;
        // The matches point into text, which therefore has to outlive them.
        ASSERT_TRUE(std::regex_search(text, found, row)) << text;
        EXPECT_EQ(found[1].str(), ratio);
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("Verdict +") + verdict)));
        EXPECT_NE(tools::squeezed(text).find("AninstallationwithanEIRPatorbelowthethreshold"),
                  std::string::npos);
    }
}

// Each script drawn by an embedded font that has it; a character no installed font has is
// named, on the page and to the caller.
TEST_F(record_files, every_script_is_drawn_or_named) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    const std::vector<std::pair<const char*, std::string>> scripts{
        {"Latin", "Z\u00FCrich \u0160koda \u0141\u00F3d\u017A"},
        {"Greek", "\u0391\u03BA\u03C1\u03CC\u03C0\u03BF\u03BB\u03B7"},
        {"Cyrillic", "\u041C\u043E\u0441\u043A\u0432\u0430"},
        {"Arabic", "\u0628\u0631\u062C \u0627\u0644\u0645\u064A\u0627\u0647"},
        {"Hebrew", "\u05DE\u05D2\u05D3\u05DC \u05D4\u05DE\u05D9\u05DD"},
        {"CJK", "\u6771\u4EAC\u30BF\u30EF\u30FC \uD55C\uAD6D"},
        {"emoji", "Mast \U0001F600 \U0001FAE0"},
    };
    // As pdftotext gives it back: compatibility forms (Arabic presentation forms) folded,
    // direction marks and spaces dropped.
    const auto folded = [](const QString& t) {
        // The range taken out reaches from the direction marks to the overrides and includes the
        // dashes and curly quotes between them. The sites above have none of those, and one that
        // had would need a narrower range.
        QString out = t.normalized(QString::NormalizationForm_KC);
        out.removeIf([](QChar c) {
            return c.isSpace() || (c.unicode() >= 0x200E && c.unicode() <= 0x202E);
        });
        return out;
    };
    for (const auto& [script, site] : scripts) {
        SCOPED_TRACE(script);
        record_case c{"script", {1, 1, 1}, english(), std::nullopt};
        c.site = site;
        const record_data d = record_for(c);
        QStringList undrawn;
        // Called directly, rather than through write_record, to get the list of characters that no
        // font could draw.
        const QByteArray pdf = record_pdf(d, read_record_pictures(pictures_), undrawn);
        const QString path = folder_.filePath(QStringLiteral("script.pdf"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        const std::string file = QFile::encodeName(path).toStdString();
        const tools::font_list fonts = tools::fonts(file);
        EXPECT_TRUE(fonts.not_embedded.empty()) << fonts.not_embedded.front();
        const QString text = folded(QString::fromStdString(tools::text(file)));
        // By code point, not by QChar: an emoji is two surrogates in a QString, and neither half
        // could be looked up alone.
        for (const char32_t ch : QString::fromStdString(site).toUcs4()) {
            if (ch == U' ') {
                continue;
            }
            // At least four digits, as such codes are written: 0x160 becomes U+0160, while a code
            // of five digits stays as it is.
            const QString code = QStringLiteral("U+%1").arg(
                QString::number(static_cast<unsigned>(ch), 16).toUpper().rightJustified(4, u'0'));
            // Each character has one of two ends. Either it is reported, and then the page must
            // name its code under the heading, or it is taken as drawn and has to be read back
            // from the text.
            if (undrawn.join(u' ').contains(code)) {
                EXPECT_TRUE(text.contains(code)) << "named on the page";
                EXPECT_TRUE(text.contains(QStringLiteral("Charactersnotdrawn")));
            } else if (ch <= 0xFFFF) {
                // QPdfWriter draws a character beyond the BMP but gives the text tools nothing
                // to read it back by.
                EXPECT_TRUE(text.contains(folded(QString::fromUcs4(&ch, 1)))) << code.toStdString();
            }
        }
        // The emoji may lack a font on the machine. Any other script here that is reported as
        // undrawn fails the test, so the machine needs fonts for them all.
        if (std::string(script) != "emoji") {
            EXPECT_TRUE(undrawn.isEmpty()) << undrawn.join(u' ').toStdString();
        }
    }
}

// The fonts of a run are embedded from programs built once: each record reads back to the
// text tools as the engine's own embedding of the same fonts would, word for word and box for
// box, from the first record to later ones that need more glyphs.
TEST_F(record_files, fonts_built_once_read_back_as_the_engines_own) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    // The folder does not exist, so no picture is found, but the object still carries the fonts
    // that the records of a run share. It is made once, outside the loop, so that each site meets
    // the fonts as the sites before it left them.
    const record_pictures run = read_record_pictures(folder_.filePath(QStringLiteral("none")));
    const record_pictures alone; // no folder: each font left to the engine
    const std::vector<std::pair<const char*, std::string>> sites{
        {"ASCII", "Rooftop 12, Main Street"},
        {"Latin",
         "Stra\u00DFe \u00C5lesund \u0141\u00F3d\u017A \u00E9t\u00E9 \u2013 \u201Cnorth\u201D"},
        {"Greek and Cyrillic",
         "\u0391\u03B8\u03AE\u03BD\u03B1 \u041C\u043E\u0441\u043A\u0432\u0430"},
        {"CJK", "\u6771\u4EAC\u30BF\u30EF\u30FC"},
        {"ASCII again", "Water tower"},
    };
    for (const auto& [script, site] : sites) {
        SCOPED_TRACE(script);
        record_case c{"fonts", {2, 3, 2}, german(), 2500.0, true};
        c.site = site;
        const record_data d = record_for(c);
        std::vector<std::string> boxes;
        // The order counts: boxes[0] is the run's and boxes[1] the engine's in the comparison
        // below.
        for (const record_pictures* pictures : {&run, &alone}) {
            const QString path = folder_.filePath(
                QStringLiteral("fonts-%1.pdf").arg(pictures == &run ? "run" : "alone"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            const QByteArray pdf = record_pdf(d, *pictures);
            out.write(pdf);
            out.close();
            // The engine maps a document's glyphs to its own program's one to one; a face
            // of the run's maps them to its glyph numbers. The East Asian face, too large to
            // keep, stays with the engine.
            const bool by_engine = pictures == &alone || std::string(script) == "CJK";
            // Looked for in the raw bytes of the PDF. It shows which of the two ways was really
            // taken, without which the comparison of boxes could pass by comparing the engine with
            // itself.
            EXPECT_EQ(pdf.contains("/CIDToGIDMap /Identity"), by_engine);
            const std::string file = QFile::encodeName(path).toStdString();
            // Not 0 at the start, so that a status nobody set cannot pass for success.
            int status = -1;
            tools::run({"qpdf", "--check", file}, status);
            EXPECT_EQ(status, 0);
            const tools::font_list fonts = tools::fonts(file);
            EXPECT_GT(fonts.count, 0);
            EXPECT_TRUE(fonts.not_embedded.empty());
            const std::string listing = tools::run({"pdftotext", "-bbox", file, "-"}, status);
            ASSERT_EQ(status, 0);
            const auto body = listing.find("<doc>"); // after the dates of the header
            ASSERT_NE(body, std::string::npos);
            boxes.push_back(listing.substr(body));
        }
        // Two listings with no words in them would be equal as well, so there has to be at least
        // one.
        EXPECT_NE(boxes[0].find("<word"), std::string::npos);
        // The first line that differs, rather than pages of words.
        const auto differs =
            std::mismatch(boxes[0].begin(), boxes[0].end(), boxes[1].begin(), boxes[1].end());
        // Takes the text by reference because the iterator has to point into that same string.
        // Ends after 120 characters, and works at the very end of the text too.
        const auto line_of = [](const std::string& b, std::string::const_iterator at) {
            const auto from = b.rfind('\n', static_cast<std::size_t>(at - b.begin()));
            return b.substr(from == std::string::npos ? 0 : from + 1, 120);
        };
        // Both iterators have to be at their ends. If only one is, its listing is the beginning of
        // a longer one, and the two differ all the same.
        EXPECT_TRUE(differs.first == boxes[0].end() && differs.second == boxes[1].end())
            << line_of(boxes[0], differs.first) << "\n"
            << line_of(boxes[1], differs.second);
    }
}

// A record's bytes owe nothing to the records painted before it in the run (nor to their
// order, whatever --jobs): the same record, alone and after one with other letters, differs
// only in the dates and the document ID the engine writes.
TEST_F(record_files, a_records_bytes_owe_nothing_to_the_records_before_it) {
    record_case c{"alone", {2, 3, 2}, english(), 2500.0, true};
    // Made before the site changes, so d keeps the default name, and the record with other letters
    // is made from c further down.
    const record_data d = record_for(c);
    c.site = "\u0141\u00F3d\u017A, \u00E9t\u00E9 \u0391\u03B8\u03AE\u03BD\u03B1";
    // The timestamp of the record itself ends in an offset and not in Z, so the second pattern
    // leaves it in, and it is still compared.
    const auto plain = [](const QByteArray& pdf) {
        std::string text = pdf.toStdString();
        for (const char* moving :
             {R"(D:[0-9]{14})", R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z)", R"(/ID \[[^\]]*\])"}) {
            text = std::regex_replace(text, std::regex(moving), "~");
        }
        return text;
    };
    const std::string alone = plain(record_pdf(d, read_record_pictures(pictures_)));
    // A second reading gives a run with nothing painted yet. The other record goes first and puts
    // its Polish and Greek letters into the shared fonts, and only then is d painted again.
    const record_pictures run = read_record_pictures(pictures_);
    const QByteArray other = record_pdf(record_for(c), run);
    ASSERT_FALSE(other.isEmpty());
    const std::string after = plain(record_pdf(d, run));
    ASSERT_FALSE(alone.empty());
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not two whole PDFs.
    EXPECT_TRUE(alone == after) << "sizes " << alone.size() << " and " << after.size();
}

// The pictures are encoded once for all the records painted with them: the same streams in
// every record, a sketch pixel for pixel, and a photograph, which JPEG makes smaller, close to
// what it was.
TEST_F(record_files, pictures_encoded_once_come_back_as_drawn) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    QImage photo(640, 520, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            // A fixed pattern that looks like noise, from 0 to 22, over a smooth slope: pixels
            // that deflate packs badly and JPEG well. The brightest red is 213 + 22 = 235, so the
            // remainder by 256 never wraps and leaves no hard edges.
            const int grain = ((x * 7919) ^ (y * 104729)) % 23;
            photo.setPixel(x, y, qRgb((x / 3 + grain) % 256, (y / 3 + grain) % 256, 128 + grain));
        }
    }
    // Has to be saved before the pictures are read in the next step, which is where they are
    // encoded.
    ASSERT_TRUE(photo.save(QDir(pictures_).filePath(QStringLiteral("acc1.bmp")), "BMP"));
    const record_pictures pictures = read_record_pictures(pictures_);
    // These categories show acc1.bmp, now the photograph, and dir2.bmp, still a sketch. pdfimages
    // numbers them 000 and 001 in that order.
    record_case c{"pictures", {1, 1, 2}, english(), std::nullopt};
    std::vector<std::string> listings;
    std::vector<QByteArray> extracted;
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        c.site = name;
        const QString path = folder_.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(write_record(record_for(c), path, pictures, false, error))
            << error.toStdString();
        const std::string file = QFile::encodeName(path).toStdString();
        int status = -1;
        tools::run({"qpdf", "--check", file}, status);
        EXPECT_EQ(status, 0);
        std::string listing = tools::run({"pdfimages", "-list", file}, status);
        // Page, number, kind, size, colour, encoding: the columns before the object numbers.
        listing = std::regex_replace(listing, std::regex(" +[0-9]+ +0 +[0-9]+ +[0-9]+ +.*"), "");
        listings.push_back(listing);
        const QString prefix = folder_.filePath(QString::fromLatin1(name));
        tools::run({"pdfimages", "-png", file, QFile::encodeName(prefix).toStdString()}, status);
        ASSERT_EQ(status, 0);
        const QImage first(prefix + QStringLiteral("-000.png"));
        const QImage second(prefix + QStringLiteral("-001.png"));
        // Also guards the loop below, which reads each pixel of the photograph's size from the
        // extracted picture.
        ASSERT_EQ(first.size(), QSize(640, 520));
        ASSERT_EQ(second.size(), QSize(640, 520));
        const QImage sketch =
            read_picture_file(QDir(pictures_).filePath(QStringLiteral("dir2.bmp")));
        // QImage compares the format as well as the pixels, so the extracted PNG is brought to the
        // format of the picture reader first.
        EXPECT_EQ(second.convertToFormat(QImage::Format_RGB32), sketch);
        double off = 0;
        for (int y = 0; y < photo.height(); ++y) {
            for (int x = 0; x < photo.width(); ++x) {
                const QRgb a = first.pixel(x, y);
                const QRgb b = photo.pixel(x, y);
                off += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                       std::abs(qBlue(a) - qBlue(b));
            }
        }
        // The mean difference for each colour channel, out of 255. With 640 * 520 * 3 = 998,400
        // channel values, the sum has to stay below about three million.
        EXPECT_LT(off / (3.0 * photo.width() * photo.height()), 3.0);
        QFile streams(prefix + QStringLiteral("-000.png"));
        ASSERT_TRUE(streams.open(QIODevice::ReadOnly));
        // The whole extracted PNG is kept. JPEG decodes the same stream to the same pixels, so
        // equal files from both records mean that the photograph was not encoded differently.
        extracted.push_back(streams.readAll());
    }
    // The encoding column: JPEG for the photograph, deflated pixels ("image") for the sketch.
    EXPECT_TRUE(std::regex_search(listings[0], std::regex("jpeg +no"))) << listings[0];
    EXPECT_TRUE(std::regex_search(listings[0], std::regex("image +no"))) << listings[0];
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_EQ(extracted[0], extracted[1]);
}

// A picture's encoding made when the program is built is taken instead of encoding the
// picture again, with the same bytes, only while it was made from that very file and is
// whole; any other file beside the picture is ignored and the picture encoded as before.
TEST_F(record_files, encodings_made_at_build_are_taken_only_for_their_own_pictures) {
    const QDir dir(pictures_);
    const QString picture = dir.filePath(QStringLiteral("acc1.bmp"));
    const QString encoding = picture + QLatin1String(record_paint::encoded_picture_suffix);
    const auto bytes_of = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    // Read before the loop, which overwrites acc1.bmp and the file beside it with each variant.
    const QByteArray original = bytes_of(picture);
    const QImage original_image = read_picture_file(picture);
    ASSERT_FALSE(original_image.isNull());
    const QByteArray made = record_paint::encoded_picture_file(original, original_image);
    const QByteArray other = bytes_of(dir.filePath(QStringLiteral("acc2.bmp")));
    // Works on a copy. Changing the lowest bit turns a decimal digit into its neighbour, 6 into 7
    // or 8 into 9, so the altered size is still a number, and only a comparison with the picture
    // can reject it.
    const auto flipped = [](QByteArray b, qsizetype at) {
        b[at] = static_cast<char>(b.at(at) ^ 0x01);
        return b;
    };
    struct variant {
        const char* name;
        QByteArray picture;  // what acc1.bmp holds
        QByteArray encoding; // what the file beside it holds
        bool taken;
    };
    // Only the first variant has a whole encoding beside the very picture it was made from. In the
    // second the encoding is intact and the picture is the wrong one; in the others the picture is
    // the original and the file beside it does not belong or is damaged.
    const std::vector<variant> variants{
        {"made from the picture", original, made, true},
        {"the picture replaced since", other, made, false},
        {"the encoding cut short", original, made.left(made.size() - 10), false},
        {"a byte of the stream changed", original, flipped(made, made.size() - 40), false},
        {"a digit of the picture's size changed", original, flipped(made, made.indexOf('\n') + 2),
         false},
        {"empty", original, QByteArray(), false},
        {"not an encoding", original, QByteArray(4096, 'x'), false},
        {"another picture's", original, record_paint::encoded_picture_file(other, read_bmp(other)),
         false},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(write(picture, v.picture));
        ASSERT_TRUE(write(encoding, v.encoding));
        // The yardstick is the picture as it is in this variant, not the original one.
        const QImage decoded = read_bmp(v.picture);
        const record_pictures run = read_record_pictures(pictures_);
        const record_pictures::picture& shown = run.get(QStringLiteral("acc1.bmp"));
        EXPECT_TRUE(shown.problem.isEmpty()) << shown.problem.toStdString();
        EXPECT_EQ(shown.size, decoded.size());
        // The same bytes are expected whether the encoding was taken or made again, so this cannot
        // tell the two apart. The empty image in the next check does that.
        EXPECT_EQ(shown.xobject, record_paint::image_xobject(decoded));
        EXPECT_EQ(shown.image.isNull(), v.taken) << "decoded only where not taken";
        // The pixels have to be available even where the encoding was taken and no image was
        // decoded beforehand.
        EXPECT_EQ(shown.pixels(), decoded);
    }
    // A folder in the encoding's place: the picture encoded as before.
    ASSERT_TRUE(QFile::remove(encoding));
    // The name is free only because the file was removed just before.
    ASSERT_TRUE(dir.mkdir(QFileInfo(encoding).fileName()));
    ASSERT_TRUE(write(picture, original));
    const record_pictures with_folder = read_record_pictures(pictures_);
    EXPECT_EQ(with_folder.get(QStringLiteral("acc1.bmp")).xobject,
              record_paint::image_xobject(original_image));
}

// Free text is one line of the form, shown in the order it is stored.
TEST_F(record_files, free_text_is_one_line_in_stored_order) {
    if (!tools::can_run()) {
        GTEST_SKIP() << "poppler's tools cannot be run here";
    }
    record_case c{"free_text", {1, 1, 1}, english(), std::nullopt};
    record_data d = record_for(c);
    // Holds a line break, a tab beside a direction override, the mark that ends it, and a line end
    // at the close. Each run of these is expected to become one space, and the last to vanish.
    d.site = "North\nmast\t\u202Egnol\u202C end\r\n";
    d.notes = {"First\nnote"};
    const QString path = folder_.filePath(QStringLiteral("free.pdf"));
    QString error;
    ASSERT_TRUE(write_record(d, path, pictures_, false, error)) << error.toStdString();
    // Searched with its spaces, unlike in most tests here, because the single spaces are what is
    // being checked.
    const std::string text = tools::text(QFile::encodeName(path).toStdString());
    EXPECT_NE(text.find("North mast gnol end"), std::string::npos) << text;
    EXPECT_NE(text.find("First note"), std::string::npos);
    EXPECT_EQ(text.find("\u202E"), std::string::npos);
}

TEST(record_numbers, texts_in_the_users_conventions) {
    namespace n = record_numbers;
    EXPECT_EQ(n::shortest(2513.2741228718346, english()), "2,513.2741228718346");
    EXPECT_EQ(n::shortest(2513.2741228718346, german()), "2.513,2741228718346");
    EXPECT_EQ(n::shortest(12566.370614359172, french()), "12\u202F566,370614359172");
    EXPECT_EQ(n::shortest(-1234567.5, english()), "-1,234,567.5");
    // Zeros before the decimal point are digits of the number and stay, while from 1e20 on, as the
    // next but one shows, an exponent is used.
    EXPECT_EQ(n::shortest(1e6, english()), "1,000,000");
    EXPECT_EQ(n::shortest(0.0001, english()), "0.0001");
    EXPECT_EQ(n::shortest(1e20, english()), "1e+20");
    EXPECT_EQ(n::shortest(1.5e-7, german()), "1,5e-07");
    // A negative zero loses its sign. Infinity and NaN get texts of their own, without digits or
    // separators.
    EXPECT_EQ(n::shortest(-0.0, english()), "0");
    EXPECT_EQ(n::shortest(inf, english()), "\u221E");
    EXPECT_EQ(n::shortest(nan, english()), "NaN");

    EXPECT_EQ(n::significant(0.397887, 4, english()), "0.3979");
    // Rounding to four digits gives 10.00, and the zeros after the point are then dropped.
    EXPECT_EQ(n::significant(9.99996, 4, english()), "10");
    // The point in this result separates groups and is not a decimal one: 1234.5678 to four digits
    // is 1235.
    EXPECT_EQ(n::significant(1234.5678, 4, german()), "1.235");
    EXPECT_EQ(n::significant(2.5, 4, german()), "2,5");
    EXPECT_EQ(n::significant(1.23456e-7, 4, english()), "1.235e-07");
    // Ratios keep their zeros: the same precision for every one.
    EXPECT_EQ(n::significant(1.19, 4, german(), true), "1,190");
    EXPECT_EQ(n::significant(1.0, 4, english(), true), "1.000");
    // The zeros before the first other digit do not count, so four significant digits are 1200
    // here.
    EXPECT_EQ(n::significant(0.00012, 4, english(), true), "0.0001200");

    // The level is 10 * log10(W) + 30, so one watt gives 30 exactly. For 2500.5 W the logarithm is
    // 3.398 and the level 63.98.
    EXPECT_EQ(n::dbm(1.0, english()), "30 dBm");
    EXPECT_EQ(n::dbm(2500.5, german()), "63,98 dBm");
    EXPECT_EQ(n::dbm(0.0, english()), "-\u221E dBm");
    EXPECT_EQ(n::dbm(inf, english()), "\u221E dBm");
    EXPECT_EQ(n::dbm(nan, english()), "NaN dBm");
    // A negative power has no logarithm, so a sentence takes the place of the NaN that the formula
    // would give.
    EXPECT_EQ(n::dbm(-1.0, english()), "no level in dBm (negative power)");

    // Rounded up, never down, and a value already on the centimetre kept.
    EXPECT_EQ(n::height_up(12.341, english()), "12.35 m");
    // 12.34 has no exact double, and rounding the bare binary value up could end at 12.35. The
    // text has to stay at the centimetre that was meant.
    EXPECT_EQ(n::height_up(12.34, english()), "12.34 m");
    EXPECT_EQ(n::height_up(12.3449, german()), "12,35 m");
    EXPECT_EQ(n::height_up(1234.5, english()), "1,234.5 m");
}

class picture_files : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        draw_pictures(folder_.path());
    }
    QString path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir folder_;
};

TEST_F(picture_files, only_whole_regular_files_within_the_cap) {
    QString problem;
    const QImage good = read_picture_file(path("acc1.bmp"), problem);
    ASSERT_FALSE(good.isNull()) << problem.toStdString();
    EXPECT_EQ(good.size(), QSize(640, 520));

    // A link to a good file is as good as the file.
    const bool links = platform::has_symbolic_links();
    if (links) {
        ASSERT_TRUE(QFile::link(path("acc1.bmp"), path("link.bmp")));
        EXPECT_FALSE(read_picture_file(path("link.bmp"), problem).isNull());
    }

    // Gives the reason for a refusal, or "read" when a picture came back. The reason is cleared
    // first so that the one from the call before cannot pass for this one.
    const auto refused = [&](const char* name) {
        problem.clear();
        const bool null = read_picture_file(path(name), problem).isNull();
        return null ? problem.toStdString() : std::string("read");
    };
    EXPECT_EQ(refused("nothing.bmp"), "missing");
    QDir(folder_.path()).mkdir(QStringLiteral("folder.bmp"));
    EXPECT_EQ(refused("folder.bmp"), "not a regular file");
    // Where no pipe can be made the check is left out, and the test goes on.
    if (platform::make_named_pipe(path("pipe.bmp").toStdString())) {
        EXPECT_EQ(refused("pipe.bmp"), "not a regular file"); // and returns at once
    }
    {
        // The braces close the file before it is read. One byte above the cap is the smallest size
        // that has to be refused.
        QFile big(path("big.bmp"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(picture_size_cap + 1)); // sparse: costs no disk
    }
    EXPECT_EQ(refused("big.bmp"), "too large");
    // A regular file that says it is empty and then gives bytes, as one that grows does.
    if (links) {
        // The link leads to a file of the proc file system, which reports a size of 0 and yet has
        // content, so the size checked first and the bytes read do not agree.
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), path("growing.bmp")));
        EXPECT_EQ(refused("growing.bmp"), "changed while read");
    }
    {
        QFile cut(path("acc2.bmp"));
        // One byte less is enough. The header still promises all the rows, and the last one is
        // short.
        ASSERT_TRUE(cut.resize(cut.size() - 1));
    }
    EXPECT_EQ(refused("acc2.bmp"), "not a readable picture");
    {
        QFile junk(path("junk.bmp"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // Starts with the two letters of a bitmap, so the first check lets it pass, and what has
        // to be refused is the rest of the header.
        junk.write("BM not really a bitmap, but long enough to have a whole header in it....");
    }
    EXPECT_EQ(refused("junk.bmp"), "not a readable picture");
    {
        // A PNG header that asks for 100 000 x 100 000 pixels.
        QFile huge(path("huge.bmp"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // The length is given because the bytes contain zeros, where a QByteArray made from the
        // pointer alone would end. At four bytes a pixel such a picture would take 40 GB, so it
        // has to be refused before memory is set aside for it.
        huge.write(
            QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52"
                       "\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x02\x00\x00\x00\x27\x30\x9c\x9f",
                       33));
    }
    EXPECT_EQ(refused("huge.bmp"), "not a readable picture");
    {
        // Another format is read too, transparency and all.
        QImage clear(40, 30, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        ASSERT_TRUE(clear.save(path("clear.png"), "PNG"));
    }
    EXPECT_EQ(refused("clear.png"), "read");
    // Root, for one, reads a file whatever its mode says, so the check makes sense only where
    // modes really hold the process back.
    if (platform::folder_modes_bind()) {
        QFile::setPermissions(path("acc3.bmp"), QFileDevice::WriteOwner);
        EXPECT_EQ(refused("acc3.bmp"), "permission denied");
    }
}

TEST_F(picture_files, bmp_decoding_matches_qt_on_whole_files) {
    QFile file(path("dir1.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const QImage ours = read_bmp(data);
    // Qt's reader may give another format for the same file. Both have to be in the same one, or
    // the comparison would fail on equal pixels.
    const QImage qt = QImage::fromData(data, "BMP").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ours, qt);
    // Only the header: nothing, not a picture of uninitialised rows.
    EXPECT_TRUE(read_bmp(data.left(54)).isNull());
}

// A Windows install carries its fonts in a folder: only the readable font files of it count,
// and a folder that is not there adds nothing.
// The character map read from a font file, without Qt's fonts: what the file maps and nothing
// more, and from a damaged file no more than the whole one maps.
TEST(font_coverage, reads_what_a_face_maps_and_nothing_from_other_files) {
    const QString liberation =
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The expected characters are those of these two font files, so on a machine without them the
    // test is skipped and not failed.
    if (!QFile::exists(liberation) || !QFile::exists(dejavu)) {
        GTEST_SKIP() << "fonts-liberation or fonts-dejavu-core is not installed";
    }
    struct mapped {
        const QString* file;
        char16_t c;
        bool in;
    };
    // The characters expected to be absent count as much as the others: a reader that marked
    // everything as mapped would pass without them.
    for (const mapped& m :
         {mapped{&liberation, u'A', true}, mapped{&liberation, u'\u00FC', true},
          mapped{&liberation, u'\u0416', true}, mapped{&liberation, u'\u6771', false},
          mapped{&liberation, u'\u2202', true}, mapped{&dejavu, u'\u202F', true},
          mapped{&dejavu, u'\u05D0', true}, mapped{&dejavu, u'\u6771', false}}) {
        SCOPED_TRACE(QFileInfo(*m.file).fileName().toStdString() + " U+" +
                     QString::number(m.c, 16).toStdString());
        const std::vector<bool> map = record_paint::mapped_characters(*m.file);
        // One flag for each character up to U+FFFF. Asserted, because the next line uses the
        // character as an index.
        ASSERT_EQ(map.size(), 0x10000U);
        EXPECT_EQ(map[m.c], m.in);
        // As Qt's own engine for the face says.
        EXPECT_EQ(QRawFont(*m.file, 12).supportsCharacter(QChar(m.c)), m.in);
    }
    const QTemporaryDir dir;
    QFile whole(dejavu);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray font = whole.readAll();
    // The yardstick for the cut files: whatever is still read from a part of this font has to be
    // in here too.
    const std::vector<bool> full = record_paint::mapped_characters(dejavu);
    // A map of ten thousand groups that each claim the whole plane: refused, not read for
    // minutes.
    QByteArray overlapping;
    // Appends the lowest n bytes of v with the highest first, the byte order of font files:
    // put(28, 4) adds 0, 0, 0, 28.
    const auto put = [&](quint64 v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            overlapping.append(static_cast<char>((v >> (8U * static_cast<unsigned>(i))) & 0xFFU));
        }
    };
    constexpr quint32 groups = 10000;
    // The offsets written below follow from the sizes. This line makes 12 bytes and the table
    // entry 16, so the map begins at 28. Its own header and single subtable entry make 12 more,
    // the offset given for the subtable. A field added anywhere changes them.
    put(0x00010000U, 4), put(1, 2), put(0, 6);                    // one table
    put(0x636D6170U, 4), put(0, 4), put(28, 4), put(0, 4);        // "cmap" at 28
    put(0, 2), put(1, 2), put(3, 2), put(10, 2), put(12, 4);      // one Unicode subtable
    put(12, 2), put(0, 2), put(16 + (12 * groups), 4), put(0, 4); // format 12
    put(groups, 4);
    // Each group is 12 bytes and covers 0 to 0xFFFF. Read one by one, the ten thousand would set
    // 655 million flags for a file of about 120 kB.
    for (quint32 i = 0; i < groups; ++i) {
        put(0, 4), put(0xFFFF, 4), put(1, 4);
    }
    for (const QByteArray& damaged :
         {QByteArray(), QByteArray("not a font"), font.left(12), font.left(font.size() / 3),
          QByteArray(4096, '\xFF'), overlapping}) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("damaged.ttf"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
        out.close();
        // What a cut file still holds of the map, and nothing it does not.
        const std::vector<bool> map = record_paint::mapped_characters(path);
        // Only the font with the overlapping groups has to give no map at all. For the other
        // damaged files an empty map and a partial one are both accepted.
        EXPECT_TRUE(damaged != overlapping || map.empty());
        for (std::size_t c = 0; c < map.size(); ++c) {
            // Anything set here has to be set in the whole font too. A character that is missing
            // is no failure.
            ASSERT_TRUE(!map[c] || full[c]) << c;
        }
    }
    EXPECT_TRUE(record_paint::mapped_characters(QDir(dir.path()).filePath("none.ttf")).empty());
}

TEST(shipped_fonts, only_font_files_that_qt_reads) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // Debian's copy; under wine, the one the build's tests give the offscreen platform.
    const QString fonts = qEnvironmentVariableIsSet("QT_QPA_FONTDIR")
                              ? qEnvironmentVariable("QT_QPA_FONTDIR")
                              : QStringLiteral("/usr/share/fonts/truetype/liberation");
    ASSERT_TRUE(QFile::copy(fonts + QStringLiteral("/LiberationSans-Regular.ttf"),
                            dir.filePath(QStringLiteral("LiberationSans-Regular.ttf"))));
    // The suffix is right and the content is not, so this one can be turned down only by trying to
    // load it.
    QFile garbage(dir.filePath(QStringLiteral("broken.ttf")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a font");
    // Closed so that the text is on the disk before the folder is searched.
    garbage.close();
    // The reverse of the broken font: a real font under a name that is not one, which must not be
    // counted.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("LiberationSans-Regular.ttf")),
                            dir.filePath(QStringLiteral("LICENSE.txt"))));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.ttf")));

    // Of the four entries in the folder only the copied font has both the right name and the right
    // content, and is a file.
    EXPECT_EQ(add_fonts_in(folder.path()), 1);
    EXPECT_EQ(add_fonts_in(dir.filePath(QStringLiteral("missing"))), 0);
}

// Sets up the smallest record by hand, so these tests are about the file that is written and not
// about what the page shows. The folder has no pictures in it, and the writes that succeed below
// show that a record does not need them.
class writing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        data_.site = "Site";
        data_.timestamp = "2025-03-14T10:22:05+01:00";
        data_.program_version = "1.0.0";
        data_.codes = {1, 1, 1};
        data_.values.h = 12;
        // The height and the codes have to be set before this, and the two texts come from its
        // result.
        data_.result = compute_thresholds(data_.codes, data_.values);
        data_.public_text = format_eirp(data_.result.eirp_public, data_.conventions);
        data_.occupational_text = format_eirp(data_.result.eirp_occupational, data_.conventions);
    }
    QString path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
    QStringList files() const {
        // System is needed to list a link whose target does not exist, and Hidden to see a
        // temporary file left behind under a name with a leading dot. The names come sorted, which
        // the comparison with the expected list relies on.
        return QDir(folder_.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot |
                       QDir::Hidden);
    }
    // An empty result stands both for an empty file and for one that cannot be opened.
    static QByteArray contents(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir folder_;
    record_data data_;
};

TEST_F(writing, never_replaces_a_file_unless_asked_and_leaves_nothing_on_failure) {
    QString error;
    {
        // In a scope of its own so that the text is written out and the file closed before the
        // record is tried.
        QFile existing(path("taken.pdf"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("someone else's file");
    }
    // The refusal has to leave the old content as it was, not only return false, so the bytes are
    // compared afterwards.
    EXPECT_FALSE(write_record(data_, path("taken.pdf"), folder_.path(), false, error));
    EXPECT_NE(error.toStdString().find("exists already"), std::string::npos) << error.toStdString();
    EXPECT_EQ(contents(path("taken.pdf")), "someone else's file");

    // A link is not followed, nor replaced.
    QStringList expected{QStringLiteral("folder.pdf"), QStringLiteral("taken.pdf")};
    if (platform::has_symbolic_links()) {
        // The link leads nowhere. A check that follows links would call the name free, and a write
        // through it would create elsewhere.pdf, which is why that file's absence is checked as
        // well.
        ASSERT_TRUE(QFile::link(path("elsewhere.pdf"), path("link.pdf")));
        EXPECT_FALSE(write_record(data_, path("link.pdf"), folder_.path(), false, error));
        EXPECT_FALSE(QFile::exists(path("elsewhere.pdf")));
        // Goes between the other two to keep the list in the order of the names.
        expected.insert(1, QStringLiteral("link.pdf"));
    }

    EXPECT_FALSE(write_record(data_, path("no-such-folder/r.pdf"), folder_.path(), false, error));
    EXPECT_NE(error.toStdString().find("No such file or directory"), std::string::npos);
    QDir(folder_.path()).mkdir(QStringLiteral("folder.pdf"));
    // Permission to replace covers files and not a folder, so both settings have to fail.
    EXPECT_FALSE(write_record(data_, path("folder.pdf"), folder_.path(), true, error));
    EXPECT_FALSE(write_record(data_, path("folder.pdf"), folder_.path(), false, error));

    // After all the failures the folder holds only what the test itself put there, so no
    // half-written or temporary file has stayed.
    EXPECT_EQ(files(), expected);

    ASSERT_TRUE(write_record(data_, path("taken.pdf"), folder_.path(), true, error))
        << error.toStdString();
    EXPECT_TRUE(contents(path("taken.pdf")).startsWith("%PDF-"));
    ASSERT_TRUE(write_record(data_, path("new.pdf"), folder_.path(), false, error));
    EXPECT_TRUE(contents(path("new.pdf")).startsWith("%PDF-"));
    // One more than before: taken.pdf was replaced under its own name, and only new.pdf was added.
    EXPECT_EQ(files().size(), expected.size() + 1);
}

} // namespace
} // namespace kestrel

int main(int argc, char** argv) {
    // Set before the application object, which chooses its platform when it is constructed. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Fonts and text painting need this object, so it has to exist before the first test and
    // outlive the last. It also keeps a reference to argc, which lives as long as main.
    QGuiApplication app(argc, argv);
    {
        // PDF/A records load the JPEG plugin, whose library has thread-local data.
        // LeakSanitizer's exit check crashes on such a block that this thread never
        // touched; a JPEG written here first touches it.
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        // The pixels are never set and the result is thrown away; only the act of writing a JPEG
        // on this thread counts.
        QImage(8, 8, QImage::Format_RGB32).save(&jpeg, "JPG");
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
