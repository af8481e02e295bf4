// The header of a batch: the columns a batch reads, where a header puts them, and the
// checks that make a header usable (its encoding, its delimiter, its names).
#pragma once

#include "batch.hpp"
#include "csv.hpp"
#include "header_names.hpp"
#include "kestrel/eirp_entry.hpp"
#include "kestrel/results_request.hpp"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::cli {

enum column : std::size_t {
    c_range,
    c_acc,
    c_dir,
    c_f,
    c_h,
    c_h2,
    c_a,
    c_d,
    c_asl,
    c_alpha,
    c_obw,
    c_eirp,
    c_eirp_dbm,
    c_eirp_dbw,
    c_site,
    column_count
};

inline constexpr std::array<std::string_view, column_count> column_names{
    "range", "acc",   "dir", "f",    "h",        "h2",       "a",   "d",
    "asl",   "alpha", "obw", "eirp", "eirp_dbm", "eirp_dbw", "site"};

// The columns that fill the window's boxes of the same meaning.
inline constexpr std::array<std::pair<column, entry_field>, 8> box_columns{{
    {c_f, entry_field::freq},
    {c_h, entry_field::h_txt},
    {c_h2, entry_field::h2_txt},
    {c_a, entry_field::a_txt},
    {c_d, entry_field::d_txt},
    {c_asl, entry_field::Asl_txt},
    {c_alpha, entry_field::Alpha_txt},
    {c_obw, entry_field::Obw_txt},
}};

// A column the header does not name.
inline constexpr std::size_t absent = static_cast<std::size_t>(-1);

// What the header says about every row of the run, and what the run adds to each.
struct layout {
    std::array<std::size_t, column_count> index{};
    std::size_t field_count = 0;
    char delimiter = ',';
    std::string terminator = "\n";
    std::size_t eirp = absent; // the EIRP column, if any
    power_unit eirp_unit = power_unit::w;
    power_unit eirp_column_unit = power_unit::w; // of the eirp column, from its header
    bool solve_h = false;
    bool summarize = false; // rows hand their sites over
    // Of the numbers written: ',' where the delimiter is ';', the convention of the
    // locales that use ';', unless the options say.
    char decimal_mark = '.';
    bool bom = false; // the header came with a byte-order mark, or the input was decoded
    // The columns this program does not read (operator, site ID, sector ...), by place and
    // header name, which a row's record lists as installation data.
    std::vector<std::pair<std::size_t, std::string>> carried;
};

// The columns a row adds after its own, with their leading delimiters.
std::string added_columns(const layout& l);

// The header read and checked, with the delimiter it uses; nothing, with the reason on
// `err`, when it cannot be used. `raw_header` is valid until the reader is next called.
std::optional<layout> read_header(csv_reader& reader, const batch_options& options,
                                  const std::string& name, std::string_view& raw_header,
                                  std::ostream& err);

} // namespace kestrel::cli
