// The poppler tools the record tests read a written PDF with.
#pragma once

#include <string>
#include <vector>

namespace kestrel::pdf_tools {

// Whether `run` can start programs here; where it cannot (Windows), a test that reads a
// record with the tools skips itself.
bool can_run();

// Runs a program (no shell) and returns what it wrote on standard output; `status` gets its
// exit status, -1 when it could not be run.
std::string run(const std::vector<std::string>& command, int& status);

// The text of a PDF as pdftotext extracts it, in reading order.
std::string text(const std::string& pdf_path);

// Each word's box on its page, in points from the top left, as pdftotext -bbox gives it, with
// the word's element for messages; empty when pdftotext fails.
struct word_box {
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string element;
};
std::vector<word_box> word_boxes(const std::string& pdf_path);

// "Pages:" of pdfinfo; 0 when pdfinfo fails.
int pages(const std::string& pdf_path);

// Whether every page of the document says "Page k of N" in its own text, N its page count.
bool pages_numbered(const std::string& pdf_path);

// The fonts of pdffonts that are not embedded, and how many fonts there are.
struct font_list {
    int count = 0;
    std::vector<std::string> not_embedded;
};
font_list fonts(const std::string& pdf_path);

// The text without its white space (no-break spaces included), so that a wrapped line, or a
// separator the tools turn into a plain space, still matches.
std::string squeezed(const std::string& text);

} // namespace kestrel::pdf_tools
