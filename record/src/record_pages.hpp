// The record laid out over pages: the sections in reading order, each kept whole on a page,
// with the header on the first and a footer on every one.
#pragma once

#include "kestrel/record_data.hpp"
#include "kestrel/record_pdf.hpp"
#include "page_text.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace kestrel::record_paint {

// The record, laid out twice: once without drawing, to count its pages, then drawn.
class record_pages {
public:
    record_pages(sheet& s, const record_data& d, const record_pictures& pictures,
                 double paper_height, const std::function<void()>& new_page);

    void paint();

private:
    QString number(double v) const;
    double bottom() const { return mm(footer_top_) - mm(2.0); }
    double value_width() const { return mm(content_width - label_column); }

    void flow();

    // A section kept on one page: on the next one when it does not fit in what is left.
    // The first pass measures each section once and keeps where the pages break; the
    // second draws it where the first put it.
    template <class Section> double place(double y, Section&& section) {
        if (s_.dry()) {
            const double height = section(0.0);
            const bool breaks = y + height > bottom() && y > first_line_ + mm(1.0);
            breaks_.push_back(breaks);
            return (breaks ? next_page() : y) + height;
        }
        if (next_break_ < breaks_.size() && breaks_[next_break_++]) {
            y = next_page();
        }
        return section(y);
    }

    double next_page();

    // Rows shared by the sections.
    double key_value(const QString& key, const QString& value, const QFont& value_font, double top);
    double two_columns(const QString& key1, const QString& value1, const QString& key2,
                       const QString& value2, const QFont& f, double top);

    // The sections, in reading order (record_sections.cpp, and the result and method basis
    // in record_results.cpp); each returns where it ends.
    double header(double top);
    double installation(double top);
    double categories(double top);
    double inputs_table(double top);
    double results(double top);
    double notes(double top);
    double method(double top);
    double plot(double top);
    void undrawn(double top);
    void footer();

    // The result's cells.
    QString ratio(double r) const;
    double value_cell(const QString& value, bool bold, double right, double width, double top,
                      bool draw);
    double result_row(const QString& key, const QString& pub, const QString& occ, double top,
                      bool bold = false);
    QString eirp_source() const;

    sheet& s_;
    const record_data& d_;
    const record_pictures& pictures_;
    const number_conventions& conv_;
    double footer_top_;
    const std::function<void()>& new_page_;
    int page_ = 1;
    int total_ = 1;
    std::vector<bool> breaks_; // of each placed section, from the first pass
    std::size_t next_break_ = 0;
    double first_line_ = 0; // the top of the current page's first section
};

} // namespace kestrel::record_paint
