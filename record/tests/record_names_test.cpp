// The file names of a batch's records, made from whatever the site column holds.
#include "kestrel/record_names.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrel {
namespace {

struct name_case {
    // Only printed, never compared: a failing case is reported by this text through PrintTo.
    const char* what;
    std::string site;
    std::string name; // for data row 7
};

// GoogleTest finds this overload through the namespace of name_case. Without it a failure would
// show the struct as raw bytes.
void PrintTo(const name_case& c, std::ostream* os) {
    *os << c.what;
}

class record_name : public testing::TestWithParam<name_case> {};

TEST_P(record_name, is_safe_whatever_the_site) {
    // A new record_names for each case, so that no name taken by another case can add a number to
    // this one.
    record_names names;
    const std::string got = names.take(GetParam().site, 7);
    EXPECT_EQ(got, GetParam().name);
    // Whatever came in: one name in the folder, visible, of valid UTF-8, short enough.
    EXPECT_EQ(got.find('/'), std::string::npos);
    EXPECT_EQ(got.find('\\'), std::string::npos);
    EXPECT_EQ(got.find(".."), std::string::npos);
    EXPECT_NE(got.front(), '.');
    // The cap counts the bytes of the stem, and the 4 more are ".pdf". Three hundred x come back
    // as 100 and the suffix, 104 bytes in all.
    EXPECT_LE(got.size(), record_stem_cap + 4);
    for (const char c : got) {
        // Where char is signed, a byte of a UTF-8 letter is negative and would count as below 0x20
        // without the cast.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << got;
    }
}

const std::string three_hundred(300, 'x');

// Repeats a letter of several bytes, which the filling constructor of std::string, taking a single
// char, cannot do.
std::string many(const std::string& letter, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += letter;
    }
    return s;
}

// The cases at the cut count bytes, not letters. Fifty two-byte letters fill the 100 exactly.
// After "xx", 32 three-byte letters make 98, and a 33rd would end at 101, so it goes whole. With
// 99 a's the dot is byte 100, and it is dropped as a trailing dot.
INSTANTIATE_TEST_SUITE_P(
    sites, record_name,
    testing::Values(
        name_case{"plain", "Hilltop", "Hilltop.pdf"},
        name_case{"spaces and letters kept", "Mast 4 - Gare du Nord", "Mast 4 - Gare du Nord.pdf"},
        name_case{"non-ASCII kept", "K\u00F8benhavn \u6771\u4EAC",
                  "K\u00F8benhavn \u6771\u4EAC.pdf"},
        name_case{"up two folders", "../../x", "x.pdf"},
        name_case{"an absolute path", "/etc/passwd", "etc_passwd.pdf"},
        name_case{"a folder and a file", "a/b", "a_b.pdf"},
        name_case{"backslashes", "C:\\Sites\\Mast 4", "C_Sites_Mast 4.pdf"},
        name_case{"only dots", "..", "row-7.pdf"}, name_case{"dots inside", "a/../b", "a_._b.pdf"},
        name_case{"a run of dots", "Site...B", "Site.B.pdf"}, name_case{"empty", "", "row-7.pdf"},
        name_case{"only characters a name cannot hold", "/\\:*?\"<>|", "row-7.pdf"},
        name_case{"a leading dot", ".hidden", "hidden.pdf"},
        name_case{"a leading dash", "-rf", "rf.pdf"},
        name_case{"trailing dots and spaces", "Tower. . ", "Tower.pdf"},
        name_case{"an underscore typed stays", "_backup_", "_backup_.pdf"},
        name_case{"control characters",
                  "a\tb\nc\x01"
                  "d\x7F"
                  "e",
                  "a_b_c_d_e.pdf"},
        name_case{"a C1 control", "a\u0085b", "a_b.pdf"},
        name_case{"text reordering marks", "abc\u202Efdp.exe", "abc_fdp.exe.pdf"},
        name_case{"Windows' reserved characters", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h.pdf"},
        name_case{"invalid UTF-8", "caf\xE9 au lait", "caf_ au lait.pdf"},
        name_case{"an overlong encoding of /",
                  "a\xC0\xAF"
                  "b",
                  "a_b.pdf"},
        name_case{"a surrogate",
                  "a\xED\xA0\x80"
                  "b",
                  "a_b.pdf"},
        name_case{"300 characters", three_hundred, std::string(100, 'x') + ".pdf"},
        name_case{"cut between two-byte letters", many("\u00E9", 150), many("\u00E9", 50) + ".pdf"},
        name_case{"cut before a three-byte letter", "xx" + many("\u20AC", 40),
                  "xx" + many("\u20AC", 32) + ".pdf"},
        name_case{"a dot where it is cut", std::string(99, 'a') + ".b",
                  std::string(99, 'a') + ".pdf"}));

TEST(record_names, the_same_name_twice_gets_a_number_in_row_order) {
    record_names names;
    const std::vector<std::string> got{
        names.take("Hilltop", 1),   names.take("Hilltop", 2), names.take("HILLTOP", 3),
        names.take("Hilltop-2", 4), names.take("", 5),        names.take("row-5", 6),
        names.take("a/b", 7),       names.take("a\\b", 8),    names.take("Hilltop", 9)};
    // Case does not tell names apart: HILLTOP finds Hilltop and Hilltop-2 taken and gets 3. A
    // typed "Hilltop-2" meets the name already made for row 2, so it gets a number of its own, and
    // the last Hilltop goes on to 4.
    EXPECT_EQ(got, (std::vector<std::string>{"Hilltop.pdf", "Hilltop-2.pdf", "HILLTOP-3.pdf",
                                             "Hilltop-2-2.pdf", "row-5.pdf", "row-5-2.pdf",
                                             "a_b.pdf", "a_b-2.pdf", "Hilltop-4.pdf"}));
}

TEST(record_names, many_rows_of_one_site_stay_distinct) {
    record_names names;
    std::vector<std::string> got;
    for (int row = 1; row <= 3000; ++row) {
        got.push_back(names.take("Depot", static_cast<std::size_t>(row)));
    }
    EXPECT_EQ(got.front(), "Depot.pdf");
    EXPECT_EQ(got.back(), "Depot-3000.pdf");
    // adjacent_find sees only neighbours, so the names are sorted first to bring equal ones
    // together. The front and back checks need row order and so come before.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
}

} // namespace
} // namespace kestrel
