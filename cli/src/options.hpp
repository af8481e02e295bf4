// The options of kestrel-eirp declared once: their parsing, which of them go together, --help,
// and what the build makes of them for the manual page and the shell completion.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

// The options given, by name without the leading --; a flag's value is empty.
using option_values = std::map<std::string, std::string, std::less<>>;

struct usage_error {
    std::string message;
};

enum class help_section { categories, values, assessment, batch, records, output };

// Whether an option may be given in a mode, and whether only beside another one (by name).
struct mode_use {
    bool allowed = false;
    std::string_view needs{};
};

inline constexpr mode_use always{true, {}};
constexpr mode_use beside(std::string_view option) {
    return {true, option};
}

// What a shell offers for an option's value besides its words.
enum class value_files { none, file, pdf_file, folder };

struct option_spec {
    std::string_view name{};  // without the leading --
    std::string_view value{}; // the placeholder of the value; empty for a flag
    bool literal = false;     // the placeholder is the one value there is, as in --solve h
    char short_name = '\0';
    help_section section = help_section::output;
    std::string_view help{};           // a line each; --help indents those after the first
    std::string_view manual{};         // roff, after the option's .TP head
    mode_use single{};                 // a calculation of its own
    mode_use batch{};                  // with --batch
    bool stands_alone = false;         // answered before the rest of the line is looked at
    std::string_view batch_refusal{};  // said with --batch in place of "cannot be combined"
    std::string_view goes_with_note{}; // added to "--x goes with --y"
    std::string_view words{};          // the values a shell offers, space separated
    value_files files = value_files::none;
    bool repeatable = false; // may be given more than once
};

struct section_spec {
    std::string_view name{};        // the manual's subsection
    std::string_view heading{};     // --help's, before the colon
    std::string_view help_note{};   // after its options, a line each
    std::string_view manual_note{}; // roff, after its options
};

enum class run_mode { single, batch };

// How an option is used in a mode.
constexpr const mode_use& use_in(const option_spec& o, run_mode mode) {
    return mode == run_mode::single ? o.single : o.batch;
}

// A form of the command line in the usage: the option that chooses its mode, if any, then
// its options; an option another needs is followed by those that need it, in its brackets.
struct synopsis_form {
    run_mode mode;
    std::string_view chooser;
    std::span<const std::string_view> names;
};

std::span<const option_spec> option_table();
const section_spec& section_of(help_section section);
std::span<const synopsis_form> synopsis_forms();
const option_spec* find_option(std::string_view name);

// --name VALUE and --name=VALUE; a value may begin with '-'. Throws usage_error.
option_values parse_options(const std::vector<std::string>& args);

// Every value of an option that may be repeated, in the order given.
std::vector<std::string> repeated_values(const option_values& given, std::string_view name);

// Without --batch: the first option that only a batch takes.
void check_single_options(const option_values& given);
// Without --batch: the first option given without the one it goes with.
void check_companions(const option_values& given);
// With --batch: the first option, by name, that a batch does not take.
void check_batch_options(const option_values& given);

std::string usage_text();
// The usage and the rest of --help.
std::string help_text();

} // namespace kestrel::cli
