/*
 * Turns one option table into an argument parser, the rules for combining options, and the usage
 * and help texts. The table and both usage forms are checked at compile time, which lets the usage
 * code look names up without testing for null. parse_options accepts options of either mode;
 * whether they go together is left to the check functions, which run on its result:
 * check_batch_options with --batch, the other two without it. A failure in parsing or checking
 * leaves as a thrown usage_error, and the first one found ends the work.
 */
#include "options.hpp"

#include "options_table.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kestrel::cli {
namespace {

using namespace options_data;

// A linear search that is constexpr, so the compile-time checks and the running parser share it.
// It gives null for an unknown name; otherwise the pointer leads into the constant table and stays
// valid for the whole run.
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
        // Comparing with an exact count catches three mistakes at once: an option missing from the
        // form, one listed twice, and one listed though its mode does not take it.
        const auto n = std::count(form.names.begin(), form.names.end(), o.name);
        if (n != (use_in(o, form.mode).allowed ? 1 : 0)) {
            return false;
        }
    }
    // The usage prints names in the order of the form, so the chooser has to lead: "kestrel-eirp
    // --batch FILE ...".
    if (!form.chooser.empty() && (form.names.empty() || form.names.front() != form.chooser)) {
        return false;
    }
    for (std::size_t i = 0; i < form.names.size(); ++i) {
        const option_spec* o = lookup(form.names[i]);
        // The loop above goes over the table and so cannot notice a name in the form that the
        // table lacks; this one can.
        if (o == nullptr) {
            return false;
        }
        // The search covers just the names before position i. In the single form "gain" is at 13
        // and finds "tx-power" at 12; the other way round the build would fail.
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
        // Compares with earlier entries alone, which covers each pair once.
        for (std::size_t j = 0; j < i; ++j) {
            if (table[i].name == table[j].name) {
                return false;
            }
        }
        // Sections in the order of their headings, so that each is printed once.
        if (i > 0 && table[i].section < table[i - 1].section) {
            return false;
        }
        // A misspelled companion would make its option impossible to give, since the checks would
        // wait for a name the parser rejects.
        for (const mode_use& use : {table[i].single, table[i].batch}) {
            if (!use.needs.empty() && lookup(use.needs) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

// A mistake in the table or the forms stops the build here. The dereferenced lookups in usage_text
// depend on it.
static_assert(table_is_sound(), "option names are unique, sections in order, companions known");
static_assert(form_is_whole(forms[0]) && form_is_whole(forms[1]),
              "each usage form names every option of its mode once, after its companion");

// "--site goes with --record, the record it names"; "--jobs goes with --batch".
std::string goes_with(const option_spec& o) {
    // Collects what the option needs in either mode, so --paper reads "--paper goes with --record
    // or --records". A mode that takes the option without a companion adds nothing for the single
    // mode and "--batch" for the batch mode.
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
    // `first` indents the opening line and `rest` the ones after it, so a caller that has already
    // written something on the opening line passes 0. The closing newline is added here; a text
    // that ends in one itself would leave a line of spaces.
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

// The enumerator's value is the index, so the sections must stand in the order of help_section. A
// value outside the array throws std::out_of_range.
const section_spec& section_of(help_section section) {
    return sections.at(static_cast<std::size_t>(section));
}

std::span<const synopsis_form> synopsis_forms() {
    return forms;
}

std::vector<std::string> repeated_values(const option_values& given, std::string_view name) {
    std::vector<std::string> out;
    // An option that was not given yields an empty list, whereas one given with an empty value
    // yields a list of one empty string.
    const auto it = given.find(name);
    if (it == given.end()) {
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = it->second.find('\0', start);
        // At the last value `end` is npos and the difference is far larger than what remains;
        // substr cuts it to the end of the string. "a", NUL, "b" gives "a" with end 1, then "b"
        // from start 2.
        out.push_back(it->second.substr(start, end - start));
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

const option_spec* find_option(std::string_view name) {
    return lookup(name);
}

// Reads the arguments from left to right into a map by name. Modes and companions are not looked
// at here, so the result still has to pass the check functions.
option_values parse_options(const std::vector<std::string>& args) {
    option_values given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A short name is rewritten to its long form first, so the rest of the loop handles one
        // spelling. An unknown one such as "-x" stays as it is and is refused below for its
        // length.
        if (arg.size() == 2 && arg[0] == '-') {
            for (const option_spec& o : table) {
                if (o.short_name != '\0' && o.short_name == arg[1]) {
                    arg = "--" + std::string(o.name);
                }
            }
        }
        // Three characters are the least an option can have, so a bare "--" is an unexpected
        // argument and does not end the options.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            throw usage_error{"unexpected argument '" + arg + "'"};
        }
        // The first '=' separates, and later ones belong to the value: "--field=Site ID=HT-04"
        // gives the name "field" and the value "Site ID=HT-04".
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
                // The next argument is taken whatever it starts with, so "--asl -20" works;
                // advancing i keeps it from being read as an option itself.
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
            // The separator depends on whether the entry is new and not on whether it is empty, so
            // an empty first value is kept apart from the second.
            if (!fresh) {
                it->second += '\0';
            }
            it->second += value;
            continue;
        }
        // emplace leaves an existing entry as it is and reports false, which is how a second use
        // is noticed.
        if (!given.emplace(name, std::move(value)).second) {
            throw usage_error{"--" + name + " is given twice"};
        }
    }
    return given;
}

void check_single_options(const option_values& given) {
    // Goes by the table, so the first offender in table order is reported, whatever the order on
    // the command line. "--jobs 4" alone gives "--jobs goes with --batch". Options that stand
    // alone are passed over, although neither mode takes them.
    for (const option_spec& o : table) {
        if (!o.single.allowed && !o.stands_alone && o.batch.allowed && given.contains(o.name)) {
            throw usage_error{goes_with(o)};
        }
    }
}

void check_companions(const option_values& given) {
    // Tests the companion of the single mode: --gain without --tx-power is refused. An option
    // without a companion passes.
    for (const option_spec& o : table) {
        if (!o.single.needs.empty() && given.contains(o.name) && !given.contains(o.single.needs)) {
            throw usage_error{goes_with(o)};
        }
    }
}

void check_batch_options(const option_values& given) {
    // Goes through the given options and not the table, so the first offender is the first by name
    // in the map's order.
    for (const auto& [name, value] : given) {
        const option_spec* o = lookup(name);
        if (o == nullptr) {
            continue;
        }
        // Being allowed is not enough when the batch use has a companion: --paper passes with
        // --records and is refused without it.
        if (o->batch.allowed && (o->batch.needs.empty() || given.contains(o->batch.needs))) {
            continue;
        }
        // A refusal text of its own takes precedence, as for --record, where it points to the
        // option that does the same for a batch.
        if (!o->batch_refusal.empty()) {
            throw usage_error{"--" + name + ' ' + std::string(o->batch_refusal)};
        }
        // --eirp ends in "cannot be combined with --batch"; --paper, which the batch takes beside
        // another option, gets " without --records" added.
        throw usage_error{"--" + name + " cannot be combined with --batch" +
                          (o->batch.allowed ? " without --" + std::string(o->batch.needs) : "")};
    }
}

std::string usage_text() {
    // A group of options starts a line of its own.
    constexpr std::size_t width = 88;
    const std::string program = "kestrel-eirp";
    // Continued lines start below the first option: 7 characters of "Usage: ", 12 of the program's
    // name and a space make 20.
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
                    // Inserting before the closing bracket turns "[--tx-power P]" into
                    // "[--tx-power P [--gain G] [--loss L]]".
                    item.insert(item.size() - 1, members);
                    group = true;
                }
            }
            // An option that needs another was already printed within that one's brackets.
            if (use_in(o, form.mode).needs.empty()) {
                // A group starts a new line even where it would fit, and is not broken, so it may
                // run past the width. Other items wrap when the line, a space and the item exceed
                // 88 characters, and may follow a group on its line.
                if (group || line.size() + 1 + item.size() > width) {
                    out += line + '\n';
                    line = indent + item;
                } else {
                    line += ' ' + item;
                }
            }
        }
        // Writes the line still being filled; inside the loop a line goes out just when the next
        // one starts.
        out += line + '\n';
    }
    return out;
}

std::string help_text() {
    // Descriptions start at this column, and the sections' options are picked from the table by
    // index, so the headings follow the order of `sections`.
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
            // A head shorter than the column is padded, which leaves at least one space before the
            // description: "  --range N" has 11 characters and gets 5 spaces. "  --decimal-mark C"
            // has 18, so its description starts on the next line.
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
