/*
 * Runs poppler's command-line tools on a PDF and picks the facts the tests need out of their
 * printed output. Except in pages_numbered the exit status is not looked at, so a failed tool
 * shows up as empty text, no words, no fonts or 0 pages.
 */
#include "pdf_tools.hpp"

#include <cctype>
#include <regex>
#include <sstream>

namespace kestrel::pdf_tools {

std::string text(const std::string& pdf_path) {
    int status = 0;
    return run({"pdftotext", "-enc", "UTF-8", pdf_path, "-"}, status);
}

std::vector<word_box> word_boxes(const std::string& pdf_path) {
    int status = 0;
    const std::string boxes = run({"pdftotext", "-bbox", pdf_path, "-"}, status);
    // Matches only the opening tag of a word, so `element` holds the box but not the word's text.
    // Being static, the pattern is compiled once.
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)")re");
    std::vector<word_box> words;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
         it != std::sregex_iterator(); ++it) {
        const auto at = [&](int i) { return std::stod((*it)[i].str()); };
        words.push_back({at(1), at(2), at(3), at(4), it->str()});
    }
    return words;
}

int pages(const std::string& pdf_path) {
    int status = 0;
    const std::string info = run({"pdfinfo", pdf_path}, status);
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        // The line has to begin with the label; stoi skips the spaces after it.
        if (line.rfind("Pages:", 0) == 0) {
            return std::stoi(line.substr(6));
        }
    }
    return 0;
}

bool pages_numbered(const std::string& pdf_path) {
    const int n = pages(pdf_path);
    for (int k = 1; k <= n; ++k) {
        int status = 0;
        // One page at a time, so that a footer on another page cannot stand in for a missing one.
        const std::string page = run({"pdftotext", "-enc", "UTF-8", "-f", std::to_string(k), "-l",
                                      std::to_string(k), pdf_path, "-"},
                                     status);
        const std::string footer = "Page " + std::to_string(k) + " of " + std::to_string(n);
        if (status != 0 || page.find(footer) == std::string::npos) {
            return false;
        }
    }
    // A document whose pages could not be counted does not pass.
    return n > 0;
}

font_list fonts(const std::string& pdf_path) {
    int status = 0;
    const std::string listing = run({"pdffonts", pdf_path}, status);
    font_list out;
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line); // the column names
    std::getline(lines, line); // the dashes
    while (std::getline(lines, line)) {
        if (line.empty()) {
            continue;
        }
        ++out.count;
        // Columns: name, type (may hold spaces), encoding, emb, sub, uni, object, ID; so
        // "emb" is the fifth field from the end.
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) {
            f.push_back(w);
        }
        // Counted from the end because the type may be "TrueType" or "CID TrueType". A line too
        // short to tell is reported as not embedded.
        if (f.size() < 6 || f[f.size() - 5] != "yes") {
            out.not_embedded.push_back(line);
        }
    }
    return out;
}

std::string squeezed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The no-break spaces too, which some locales group digits with.
        if (text.compare(i, 2, "\u00A0") == 0) {
            ++i;
            continue;
        }
        if (text.compare(i, 3, "\u202F") == 0) {
            i += 2;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(text[i])) == 0) {
            out += text[i];
        }
    }
    return out;
}

} // namespace kestrel::pdf_tools
