#include "batch_row.hpp"

#include "batch_records.hpp"
#include "codes.hpp"
#include "csv.hpp"
#include "kestrel/eirp_entry.hpp"
#include "kestrel/entry.hpp"
#include "kestrel/record_builder.hpp"
#include "row_format.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace kestrel::cli {

bool row_processor::process(std::string_view record, bool plain, std::string& out,
                            std::size_t row) {
    if (plain) {
        split_plain_fields(record, layout_.delimiter, fields_);
    } else {
        split_fields(record, layout_.delimiter, fields_, unescaped_);
    }
    errors_.clear();
    remarks_.clear();
    result_.reset();
    eirp_.reset();
    const bool whole = fields_.size() == layout_.field_count;
    if (whole) {
        compute();
    } else {
        errors_.push_back("the row has " + std::to_string(fields_.size()) + " fields, the header " +
                          std::to_string(layout_.field_count));
    }
    failed_ = !errors_.empty();
    row_ = row;
    if (records_ != nullptr) {
        write_record(record, row);
    }
    // A row too wide goes out as it came, its extra fields and all.
    write(fields_.size() >= layout_.field_count ? record : std::string_view{}, out);
    return errors_.empty();
}

void row_processor::unterminated(std::string_view record, std::size_t quote_line, std::string& out,
                                 std::size_t row) {
    split_fields(record, layout_.delimiter, fields_, unescaped_);
    errors_.assign(1, "a quoted field opened on line " + std::to_string(quote_line) +
                          " is not closed before the end of the file");
    remarks_.clear();
    result_.reset();
    eirp_.reset();
    failed_ = true;
    row_ = row;
    write({}, out);
}

void row_processor::hand_over_sites(site_summary& summary) {
    if (!sites_.empty()) {
        summary.add(sites_);
        sites_.clear();
    }
}

void row_processor::hand_over_sites(site_partials& into) {
    std::swap(into, sites_); // the chunk's buffers and the processor's change hands
    sites_.clear();
}

// The three categories; nothing, with the errors noted, when one is not a code or the two
// cannot go together.
std::optional<choice> row_processor::read_codes() {
    choice codes;
    const auto read = [this](column col, int highest, std::int32_t& code) {
        const std::string_view text = trim(field(col));
        if (text.empty()) {
            return; // not chosen: the request says so
        }
        if (const auto c = category_code(text, highest)) {
            code = *c;
        } else {
            errors_.push_back(category_error(column_names[col], text, highest));
        }
    };
    read(c_range, 3, codes.range);
    read(c_acc, 4, codes.acc);
    read(c_dir, 3, codes.dir);
    if (!errors_.empty()) {
        return std::nullopt;
    }
    // Without a range the frequency chooses one; outside every range it is an error.
    const std::string_view f_text = trim(field(c_f));
    stated_f_ = f_text.empty() ? std::nullopt : parse_entry(f_text);
    range_from_f_ = codes.range == 0 && stated_f_;
    if (range_from_f_) {
        codes.range = range_of_frequency(*stated_f_);
        if (codes.range == 0) {
            errors_.push_back(no_range_for(*stated_f_));
            return std::nullopt;
        }
    }
    if (codes.acc == 2 && codes.dir == 3) {
        errors_.emplace_back(incompatible_categories);
        return std::nullopt;
    }
    return codes;
}

void row_processor::compute() {
    const std::optional<choice> codes = read_codes();
    if (!codes) {
        return;
    }
    std::array<std::string_view, all_entry_fields.size()> texts{};
    unsigned given = 0; // the boxes whose cells hold more than blanks
    for (const auto& [col, box] : box_columns) {
        const std::string_view text = field(col);
        texts[static_cast<std::size_t>(box)] = text;
        given |= static_cast<unsigned>(!trim(text).empty()) << static_cast<unsigned>(box);
    }
    note_ignored(*codes, given);
    results_request(boxes_for(*codes, texts), *codes, request_);
    if (!request_.values) {
        errors_ = request_.messages();
        return;
    }
    codes_ = *codes; // what the record shows
    take_eirp();
    evaluate_into(result_.fill(), *codes, *request_.values, eirp_,
                  evaluate_options(layout_.solve_h, stated_f_));
    if (result_->verdicts) {
        verdicts_ = *result_->verdicts;
    }
    heights_ = result_->heights.value_or(minimum_heights{});
}

// A note for each value the row gives that its categories do not use.
// One note for all of them ("h2, a and d are ignored: these categories do not use them"),
// as a sheet that carries every column gives several on most rows.
void row_processor::note_ignored(const choice& codes, unsigned given) {
    unsigned ignored_boxes = given & ~enabled_boxes(codes);
    if (range_from_f_) {
        ignored_boxes &= ~(1U << static_cast<unsigned>(entry_field::freq)); // it chose the range
    }
    if (ignored_boxes == 0) {
        return;
    }
    std::array<std::string_view, box_columns.size()> ignored{};
    std::size_t n = 0;
    for (const auto& [col, box] : box_columns) {
        if (enabled_in(ignored_boxes, box)) {
            ignored[n++] = column_names[col];
        }
    }
    std::string& note = remarks_.emplace_back();
    note.reserve(96);
    for (std::size_t i = 0; i < n; ++i) {
        note += i == 0 ? "" : (i + 1 == n ? " and " : ", ");
        note += ignored[i];
    }
    note += n == 1 ? " is ignored: these categories do not use it"
                   : " are ignored: these categories do not use them";
}

// The installation's own EIRP, when the header has its column.
void row_processor::take_eirp() {
    if (layout_.eirp == absent) {
        return;
    }
    if (const std::string_view text = fields_[layout_.eirp]; !text.empty()) {
        std::string error;
        eirp_ = parse_eirp(text, &error, layout_.eirp_unit);
        if (!eirp_) {
            errors_.push_back(std::move(error));
        }
    } else if (layout_.solve_h || layout_.summarize) {
        errors_.emplace_back("Insert EIRP value");
    }
}

// The output row, and what the row leaves for its site.
void row_processor::write(std::string_view record, std::string& out) {
    const bool judged = result_ && eirp_;
    append_output_row(
        out, layout_, record, fields_,
        {result_ ? &*result_ : nullptr, judged, verdicts_, heights_, remarks_, errors_});
    if (layout_.summarize) {
        // A row whose record could not be written changes no sum.
        const std::string_view site = trim(field(c_site));
        sites_.add(site, failed_, !failed_ && !errors_.empty(),
                   judged ? verdicts_.ratio_public : 0.0,
                   judged ? verdicts_.ratio_occupational : 0.0,
                   result_ ? &result_->result.notes : nullptr);
        if (records_ != nullptr && records_->site_records && row_ > 0 && !site.empty()) {
            describe_for_site(sites_.add_line());
        }
    }
}

// What the site's record lists of this row: a few numbers and strings, kept until the
// site's last row is in.
[[gnu::cold]] void row_processor::describe_for_site(site_record_row& line) const {
    line.row = row_;
    line.fields.reserve(layout_.carried.size());
    for (const auto& [at, header_name] : layout_.carried) {
        line.fields.emplace_back(at < fields_.size() ? trim(fields_[at]) : std::string_view{});
    }
    if (row_ <= records_->plan->names.size()) {
        line.record = records_->plan->names[row_ - 1];
    }
    for (const std::string& e : errors_) {
        line.problem += line.problem.empty() ? "" : "; ";
        line.problem += e;
    }
    if (failed_ || !result_) {
        return;
    }
    line.public_w = result_->result.values.eirp_public;
    line.occupational_w = result_->result.values.eirp_occupational;
    if (eirp_) {
        line.eirp_w = eirp_;
        line.eirp_typed = eirp_as_given(fields_[layout_.eirp], layout_.eirp_unit);
        const auto ratio = [](double r) {
            return std::isnan(r) ? std::nullopt : std::optional<double>(r);
        };
        line.ratio_public = ratio(verdicts_.ratio_public);
        line.ratio_occupational = ratio(verdicts_.ratio_occupational);
        line.public_verdict = verdict_text(verdicts_.public_verdict);
        line.occupational_verdict = verdict_text(verdicts_.occupational_verdict);
    }
    if (layout_.solve_h) {
        line.min_h_public_m = heights_.public_m;
        line.min_h_occupational_m = heights_.occupational_m;
    }
}

// The row's record, under the name the first reading gave it. Kept out of line, so that
// the rows of a run without records are processed as before.
[[gnu::cold]] void row_processor::write_record(std::string_view record, std::size_t row) {
    const record_job& job = *records_;
    const bool known =
        row >= 1 && row <= job.plan->names.size() && job.plan->hashes[row - 1] == row_hash(record);
    const std::string* name = known ? &job.plan->names[row - 1] : nullptr;
    if (name == nullptr || name->empty() != failed_) {
        errors_.emplace_back("the input changed after it was first read: no record");
        job.changed->store(true);
        return;
    }
    if (failed_) {
        return;
    }
    record_details details;
    if (eirp_) {
        details.eirp_typed = eirp_as_given(fields_[layout_.eirp], layout_.eirp_unit);
    }
    details.ignored = remarks_;
    for (const auto& [at, header_name] : layout_.carried) {
        if (at < fields_.size() && !trim(fields_[at]).empty()) {
            details.fields.push_back({header_name, std::string(trim(fields_[at]))});
        }
    }
    if (row <= job.plan->row_sites.size() && !site().empty()) {
        const record_plan::row_site& at = job.plan->row_sites[row - 1];
        const site_summary::site_totals& t = job.plan->sites[at.site];
        site_reference& ref = details.site_ref;
        ref.position = at.position;
        ref.transmitters = static_cast<int>(t.transmitters);
        ref.total_public = t.total_public;
        ref.total_occupational = t.total_occupational;
        ref.public_verdict = site_summary::site_totals::verdict_of(t.public_compliant);
        ref.occupational_verdict = site_summary::site_totals::verdict_of(t.occupational_compliant);
        ref.source = job.plan->source + ", row " + std::to_string(row);
        if (job.site_records && at.site < job.plan->site_files.size() &&
            !job.plan->site_files[at.site].empty()) {
            ref.site_record =
                std::string(site_records_folder) + '/' + job.plan->site_files[at.site];
        }
    }
    if (!box_read(codes_, entry_field::freq)) {
        details.stated_f_mhz = stated_f_;
    }
    details.paper = job.paper;
    const record_data data = build_record(
        {site(), codes_, request_, *result_, job.session->conventions(), job.session->timestamp()},
        details);
    std::string error;
    if (!job.session->write(data, job.folder + *name, job.overwrite, error)) {
        errors_.push_back("record not written: " + error);
    }
}

} // namespace kestrel::cli
