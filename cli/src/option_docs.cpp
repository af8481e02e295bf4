// Writes the manual page's synopsis and options, or the bash completion's option lists, from
// the option table into a template: option_docs man|completion TEMPLATE OUTPUT.
#include "options.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace kestrel::cli;

// Escapes text for use in a manual page. A bare '-' may be set as a typographic hyphen, which a
// reader could not paste into a shell, and a backslash would start an escape. "--tx-power" becomes
// "\-\-tx\-power". Text that is roff already, such as an option's manual, must not pass through
// here, or its own escapes would be printed.
std::string roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') {
            out += "\\-";
        } else if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

std::string roff_name(const option_spec& o) {
    return roff("--" + std::string(o.name));
}

// The usage's forms, as the man macros write them: .OP for a plain option, brackets around
// an option and those that need it.
std::string man_synopsis() {
    std::string out;
    for (const synopsis_form& form : synopsis_forms()) {
        out += ".SY kestrel\\-eirp\n";
        // Which option another one needs depends on the form's mode: --paper goes inside --record
        // in the single form and inside --records in the batch form.
        const auto needs = [&](const option_spec& o) { return use_in(o, form.mode).needs; };
        for (std::size_t i = 0; i < form.names.size(); ++i) {
            // The pointer is not tested because options.cpp checks at compile time that each name
            // in a form is in the table.
            const option_spec& o = *find_option(form.names[i]);
            // An option that needs another is written with that one, inside its brackets, and must
            // not appear a second time on its own.
            if (!needs(o).empty()) {
                continue;
            }
            std::vector<const option_spec*> members;
            // Looking at later names is enough: the compile-time check of the forms puts an option
            // after the one it needs.
            for (std::size_t j = i + 1; j < form.names.size(); ++j) {
                const option_spec* m = find_option(form.names[j]);
                if (needs(*m) == o.name) {
                    members.push_back(m);
                }
            }
            // The chooser is what selects the form, so it is required there and gets no brackets.
            if (o.name == form.chooser) {
                out += ".B " + roff_name(o) + '\n';
                if (!o.value.empty()) {
                    out += ".I " + roff(o.value) + '\n';
                }
            } else if (members.empty()) {
                // .OP sets the brackets itself, so none are written here.
                out += ".OP " + roff_name(o) + (o.value.empty() ? "" : " " + roff(o.value)) + '\n';
            } else {
                // This bracket stays open across the following lines; the last member closes it.
                out += ".RB [ " + roff_name(o) + '\n';
                if (!o.value.empty()) {
                    out += ".I " + roff(o.value) + '\n';
                }
                for (std::size_t k = 0; k < members.size(); ++k) {
                    // The last member closes its own bracket and the group's. For --tx-power with
                    // --gain and --loss, the line of --gain ends in "]" and that of --loss in
                    // "]]".
                    const std::string close = k + 1 == members.size() ? "]]" : "]";
                    const option_spec& m = *members[k];
                    if (m.value.empty()) {
                        // .RB sets its arguments in turn in roman and bold and joins them without
                        // spaces, so the separate words here come out as "[--overwrite]".
                        out += ".RB [ " + roff_name(m) + ' ' + close + '\n';
                    } else {
                        // Two macros are needed for three typefaces: bold for the name, italic for
                        // the value, roman for the brackets. The line break between them becomes
                        // the space before the value.
                        out +=
                            ".RB [ " + roff_name(m) + "\n.IR " + roff(m.value) + ' ' + close + '\n';
                    }
                }
            }
        }
        out += ".YS\n";
    }
    // Options that stand alone belong to neither form, so they are gathered into a last one of
    // their own, as alternatives. .BR then sets the names in bold and the bars between them in
    // roman, which works because names and bars strictly alternate.
    std::string alone;
    for (const option_spec& o : option_table()) {
        if (o.stands_alone) {
            if (o.short_name != '\0') {
                alone += (alone.empty() ? "" : " | ") + roff(std::string("-") + o.short_name);
            }
            alone += (alone.empty() ? "" : " | ") + roff_name(o);
        }
    }
    out += ".SY kestrel\\-eirp\n.BR " + alone + "\n.YS\n";
    return out;
}

std::string man_head(const option_spec& o) {
    // The quoted ", " is a single roman argument between two bold ones, giving "-h, --help".
    if (o.short_name != '\0' && o.value.empty()) {
        return ".BR " + roff(std::string("-") + o.short_name) + " \", \" " + roff_name(o);
    }
    if (o.value.empty()) {
        return ".B " + roff_name(o);
    }
    // A literal value is typed as it stands, like the h of --solve h, so it is bold with the name
    // and not italic like a placeholder.
    if (o.literal) {
        return ".B " + roff_name(o) + ' ' + roff(o.value);
    }
    // .BI joins its arguments without a space, so the space before the value is put inside the
    // quotes: .BI \-\-range " N".
    return ".BI " + roff_name(o) + " \" " + roff(o.value) + '"';
}

std::string man_options() {
    std::string out;
    // The sections are listed by hand in the order of the enumeration; one added to help_section
    // must be added here too, or its options would be missing from the manual page.
    for (const help_section s :
         {help_section::categories, help_section::values, help_section::assessment,
          help_section::batch, help_section::records, help_section::output}) {
        out += ".SS " + std::string(section_of(s).name) + '\n';
        for (const option_spec& o : option_table()) {
            if (o.section == s) {
                // .TP takes the next line as the tag and what follows as its indented text, so the
                // head has to stay on one line. The manual text is roff already and is copied
                // without escaping.
                out += ".TP\n" + man_head(o) + '\n' + std::string(o.manual) + '\n';
            }
        }
        if (!section_of(s).manual_note.empty()) {
            out += std::string(section_of(s).manual_note) + '\n';
        }
    }
    return out;
}

// For the inside of a double-quoted bash word.
std::string bash_quoted(std::string_view text) {
    // These four characters keep a special meaning inside double quotes. The text is read once and
    // the added backslashes go to the output alone, so they are not escaped again.
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string completion_values() {
    std::string out;
    for (const option_spec& o : option_table()) {
        if (!o.value.empty()) {
            // Makes one associative array entry a line, such as [--range]="1 2 3". An option that
            // takes a value but has no words still gets an entry, with an empty list. Newlines
            // stand between the entries and not after the last, because the token this replaces
            // leaves the template's own line end in place.
            out += (out.empty() ? "" : "\n") + std::string(8, ' ') + "[--" + std::string(o.name) +
                   "]=\"" + bash_quoted(o.words) + '"';
        }
    }
    return out;
}

std::string completion_flags() {
    std::string out;
    for (const option_spec& o : option_table()) {
        if (o.value.empty()) {
            out += (out.empty() ? "--" : " --") + std::string(o.name);
        }
    }
    return out;
}

// The case branches that add file names to an option's words.
std::string completion_files() {
    struct kind {
        value_files files;
        std::string_view comment;
        std::string_view command;
    };
    constexpr std::string_view indent = "        ";
    std::string out;
    for (
        const kind& k : {
            kind{value_files::file, {}, R"(mapfile -t files < <(compgen -f -- "$cur"))"},
            kind{
                value_files::pdf_file, "A record's PDF files, and the folders on the way to them.",
                R"(mapfile -t files < <(compgen -d -- "$cur"; compgen -f -X '!*.[pP][dD][fF]' -- "$cur"))"},
            kind{value_files::folder, {}, R"(mapfile -t files < <(compgen -d -- "$cur"))"},
        }) {
        // Options with the same kind of file share one branch, as alternatives of its pattern:
        // "--batch | --site-summary".
        std::string names;
        for (const option_spec& o : option_table()) {
            if (o.files == k.files) {
                names += (names.empty() ? "--" : " | --") + std::string(o.name);
            }
        }
        // A branch without a pattern would be a syntax error in the script.
        if (names.empty()) {
            continue;
        }
        if (!k.comment.empty()) {
            out += std::string(indent) + "# " + std::string(k.comment) + '\n';
        }
        out += std::string(indent) + names + ") " + std::string(k.command) + " ;;\n";
    }
    if (!out.empty()) {
        // The last newline goes because @FILES@ is replaced without its line end, which the
        // template still supplies.
        out.pop_back();
    }
    return out;
}

// Replaces the first occurrence of the token and fails when there is none, so a template that lost
// its token stops the build instead of giving a page with a part missing. Later calls search the
// text inserted by earlier ones too, so inserted text must not contain a token still to be
// replaced.
bool put(std::string& text, std::string_view token, const std::string& with) {
    const std::size_t at = text.find(token);
    if (at == std::string::npos) {
        std::cerr << "option_docs: the template has no " << token << '\n';
        return false;
    }
    text.replace(at, token.size(), with);
    return true;
}

} // namespace

// Returns 2 for a wrong command line or kind, and 1 when the template or the output fails.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: option_docs man|completion TEMPLATE OUTPUT\n";
        return 2;
    }
    const std::string_view kind = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    // Catches a template that could not be opened. An empty one passes here and fails in put,
    // since no token is found in it.
    if (!in) {
        std::cerr << "option_docs: cannot read " << argv[2] << '\n';
        return 1;
    }
    std::string text = read.str();
    bool ok = false;
    if (kind == "man") {
        // Each block takes the place of its line.
        ok = put(text, "@SYNOPSIS@\n", man_synopsis()) && put(text, "@OPTIONS@\n", man_options());
    } else if (kind == "completion") {
        // The chain stops at the first missing token, and nothing has been written by then.
        ok = put(text, "@VALUES@", completion_values()) &&
             put(text, "@FLAGS@", completion_flags()) && put(text, "@FILES@", completion_files());
    } else {
        std::cerr << "option_docs: unknown kind '" << kind << "'\n";
        return 2;
    }
    if (!ok) {
        return 1;
    }
    // Whole or not at all, so that a failed run leaves no output for the build to trust.
    const std::string partial = std::string(argv[3]) + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes what is still buffered, so the test below also sees an error that shows
        // up at the last write, such as a full disk.
        out.close();
        if (!out) {
            std::cerr << "option_docs: cannot write " << partial << '\n';
            std::remove(partial.c_str());
            return 1;
        }
    }
    // The partial file differs from the output in its suffix alone, so both are in the same folder
    // and the rename need not cross file systems.
    if (std::rename(partial.c_str(), argv[3]) != 0) {
        std::cerr << "option_docs: cannot write " << argv[3] << '\n';
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
