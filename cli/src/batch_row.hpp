// One data row of a batch worked out: its fields read, the request made and evaluated, its
// record written when the run makes records, and its output row appended.
#pragma once

#include "batch_header.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/evaluation.hpp"
#include "kestrel/results_request.hpp"
#include "site_summary.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

struct record_job;

// An evaluation or none, like an optional one, whose storage stays from row to row.
class kept_evaluation {
public:
    explicit operator bool() const { return engaged_; }
    const evaluation& operator*() const { return value_; }
    const evaluation* operator->() const { return &value_; }
    void reset() { engaged_ = false; }
    // The storage to evaluate into, now engaged.
    evaluation& fill() {
        engaged_ = true;
        return value_;
    }

private:
    evaluation value_;
    bool engaged_ = false;
};

// One worker's reusable scratch, and the row's outcome appended to `out`.
class row_processor {
public:
    explicit row_processor(const layout& l, const record_job* records = nullptr)
        : layout_(l), records_(records) {}

    // Appends the output row of data row `row` (from 1), writing its record when asked to;
    // false when the row failed. `plain`: the record has no quote.
    bool process(std::string_view record, bool plain, std::string& out, std::size_t row = 0);

    // A last record whose quoted field never closes, data row `row` (from 1; 0 when not
    // known): its fields as far as they go.
    void unterminated(std::string_view record, std::size_t quote_line, std::string& out,
                      std::size_t row = 0);

    // The site of the row just processed, trimmed.
    [[nodiscard]] std::string_view site() const { return trim(field(c_site)); }

    // Drops the rows' contributions to their sites, for a reading that makes no summary.
    void forget_sites() { sites_.clear(); }

    // The rows' contributions to their sites since the last call, in row order.
    void hand_over_sites(site_summary& summary);
    // The same into `into`, which must be empty, for a summary fed on another thread.
    void hand_over_sites(site_partials& into);

private:
    [[nodiscard]] std::string_view field(column c) const {
        const std::size_t i = layout_.index[c];
        return i < fields_.size() ? fields_[i] : std::string_view{}; // absent is past any
    }

    std::optional<choice> read_codes();
    void compute();
    void take_eirp();
    // `given`: the boxes whose cells are filled, one bit each as in enabled_boxes.
    void note_ignored(const choice& codes, unsigned given);
    void write(std::string_view record, std::string& out);
    void write_record(std::string_view record, std::size_t row);
    void describe_for_site(site_record_row& line) const;

    const layout& layout_;
    const record_job* records_;
    std::size_t row_ = 0;     // of the row being processed, from 1; 0 when not known
    request_outcome request_; // reused row after row
    choice codes_;
    bool failed_ = false; // the row failed before any record was written
    std::vector<std::string_view> fields_;
    std::deque<std::string> unescaped_;
    std::vector<std::string> errors_;
    std::vector<std::string> remarks_; // on values given but not used
    std::optional<double> stated_f_;   // the frequency cell as read, whatever the range
    bool range_from_f_ = false;        // the row names no range: its frequency chose one
    kept_evaluation result_;
    std::optional<double> eirp_;
    installation_verdicts verdicts_{};
    minimum_heights heights_;
    site_partials sites_;
};

} // namespace kestrel::cli
