// File names for records, made from site texts: safe on the common file systems whatever
// the text, and distinct within a run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kestrel {

// The longest stem, in bytes, before any "-2" and the ".pdf".
inline constexpr std::size_t record_stem_cap = 100;

// The stem a site's text gives. Each run of characters a name cannot hold (path separators,
// : * ? " < > |, control characters, marks that reorder text, bytes that are not UTF-8)
// becomes one '_', or nothing at the ends; a run of dots becomes one dot; spaces, dots and
// dashes at the start and spaces and dots at the end go. Cut to record_stem_cap bytes
// between two characters. Empty when nothing is left.
std::string record_stem(std::string_view site);

// Hands out the names in row order, so that they do not depend on how rows are shared out.
class record_names {
public:
    // "stem.pdf" for the site's text, "row-N.pdf" (`row` counted from 1) when its stem is
    // empty; "stem-2.pdf", "stem-3.pdf" ... when the name was taken before. Names that differ
    // only in the case of ASCII letters count as the same, as some file systems see them.
    std::string take(std::string_view site, std::size_t row);

private:
    std::unordered_set<std::string> taken_;            // folded stems
    std::unordered_map<std::string, unsigned> suffix_; // the next suffix to try, by stem
};

} // namespace kestrel
