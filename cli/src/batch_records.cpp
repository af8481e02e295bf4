#include "batch_records.hpp"

#include "batch_header.hpp"
#include "batch_row.hpp"
#include "csv.hpp"
#include "kestrel/record_names.hpp"
#include "text_encoding.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <unordered_map>

namespace kestrel::cli {
namespace {

// The first reading: every row computed, to learn which rows get a record and under what
// name. False, with the reason on `err`, when the run cannot go on (nothing is written then).
bool plan_records(std::streambuf& source, const batch_options& options, const std::string& name,
                  std::size_t size, record_plan& plan, std::ostream& err) {
    csv_reader reader(source);
    std::string_view raw_header;
    const std::optional<layout> l = read_header(reader, options, name, raw_header, err);
    if (!l) {
        return false;
    }
    row_processor worker(*l);
    record_names names;
    record_names site_names;
    std::string scratch;
    std::string_view record;
    // The sites as the summary will count them: each row without a site is one of its own.
    site_summary summary;
    std::unordered_map<std::string, std::size_t> site_index;
    std::vector<int> seen;
    plan.source = name;
    while (reader.next(record)) {
        if (!reader.unterminated() && is_blank(record, l->delimiter)) {
            continue;
        }
        plan.hashes.push_back(row_hash(record));
        scratch.clear();
        // A last record whose quote never closes is a failed row, yet one of its site's.
        const bool unterminated = reader.unterminated();
        bool computed = false;
        if (unterminated) {
            worker.unterminated(record, reader.quote_line(), scratch);
        } else {
            computed = worker.process(record, !reader.has_quotes(), scratch);
        }
        if (l->summarize) {
            const std::string site(worker.site());
            std::size_t at = seen.size();
            if (!site.empty()) {
                at = site_index.try_emplace(site, seen.size()).first->second;
            }
            if (at == seen.size()) {
                seen.push_back(0);
                plan.site_files.push_back(
                    site.empty() ? std::string() : site_names.take(site, plan.names.size() + 1));
            }
            plan.row_sites.push_back({at, ++seen[at]});
            worker.hand_over_sites(summary);
        }
        worker.forget_sites();
        plan.names.push_back(computed ? names.take(worker.site(), plan.names.size() + 1)
                                      : std::string());
        plan.count += computed ? 1 : 0;
        if (unterminated) {
            break;
        }
    }
    if (const auto problem = reading_problem(reader, name, true, size, std::nullopt)) {
        err << "kestrel-eirp: " << *problem << '\n';
        return false;
    }
    plan.sites = summary.totals();
    return true;
}

} // namespace

std::streambuf* prepare_records(batch_records& records, batch_input& input,
                                const batch_options& options, std::ostream& err) {
    if (input.regular) {
        records.input.use(input.file.get(), input.regular_size);
    } else if (!records.input.spool(*input.source, input.name, err)) {
        return nullptr;
    }
    input.regular = true;
    input.regular_size = records.input.size();
    fd_inbuf* first = records.input.from_start(input.name, err);
    if (first == nullptr) {
        return nullptr;
    }
    // Decoded as the second reading will be, so that the names come from the same text.
    std::optional<windows_1252_inbuf> decoded;
    std::streambuf& text =
        options.windows_1252 ? static_cast<std::streambuf&>(decoded.emplace(*first)) : *first;
    if (!plan_records(text, options, input.name, input.regular_size, records.plan, err)) {
        return nullptr;
    }
    // Loaded first, so that a program without its module makes no folder.
    if (records.plan.count > 0) {
        records.session = record_session::start(options.record_conventions, err);
        if (!records.session) {
            return nullptr;
        }
    }
    if (prepare_record_folder(options.records_dir, records.plan.names, options.overwrite, err) !=
        0) {
        return nullptr;
    }
    const std::vector<std::string>& sites = records.plan.site_files;
    const bool site_records =
        records.session &&
        std::any_of(sites.begin(), sites.end(), [](const std::string& f) { return !f.empty(); });
    if (site_records &&
        prepare_record_folder(folder_prefix(options.records_dir) + site_records_folder, sites,
                              options.overwrite, err) != 0) {
        return nullptr;
    }
    std::streambuf* again = records.input.from_start(input.name, err);
    if (again != nullptr) {
        records.job.emplace(record_job{&records.plan, records.session ? &*records.session : nullptr,
                                       folder_prefix(options.records_dir), options.overwrite,
                                       &records.changed, site_records, options.paper});
    }
    return again;
}

} // namespace kestrel::cli
