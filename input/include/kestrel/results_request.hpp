// The results request: reads the boxes through a view, reports what is missing, computes.
#pragma once

#include "kestrel/choice.hpp"
#include "kestrel/display.hpp"
#include "kestrel/entry.hpp"
#include "kestrel/thresholds.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// What the request needs of the window (or of anything standing in for it). Texts are UTF-8.
class entry_view {
public:
    virtual ~entry_view() = default;
    // The box's whole text, untrimmed; valid until the view is next called.
    [[nodiscard]] virtual std::string_view field_text(entry_field field) const = 0;
    // Whether the box accepts input; visibility plays no part.
    [[nodiscard]] virtual bool field_enabled(entry_field field) const = 0;
    virtual void set_field_text(entry_field field, const std::string& text) = 0;
    // Shows an error message and returns once the user has dismissed it.
    virtual void show_error(const std::string& message) = 0;
    virtual void show_results(const std::string& public_text,
                              const std::string& occupational_text) = 0;

protected:
    entry_view() = default;
    entry_view(const entry_view&) = default;
    entry_view& operator=(const entry_view&) = default;
};

// The checking part of a request: reads every box the request reads, applies the side-lobe
// sign step, and reports each missing value, unreadable text and unchosen category through
// the view, in the fixed order. The filled inputs when nothing failed.
std::optional<inputs> read_request(entry_view& view, const choice& codes);

// One request for the codes in `codes`: every check runs and reports in its fixed order;
// only when none failed are the thresholds computed, shown through the view in the
// given conventions, and returned.
std::optional<thresholds> results_request(entry_view& view, const choice& codes,
                                          const number_conventions& display);

// The same for the global decision.
std::optional<thresholds> results_request(entry_view& view, const number_conventions& display);

} // namespace kestrel
