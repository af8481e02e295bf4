// The command line's stand-in for the window: boxes filled from option values, enabled as
// the window would enable them after the given choices.
#pragma once

#include "kestrel/results_request.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

// Whether the window enables the box once these categories are chosen (0: not chosen).
bool box_enabled(const choice& codes, entry_field field);

class box_view final : public entry_view {
public:
    explicit box_view(const choice& codes);

    // Empties every box and messages, and enables the boxes for new codes; the storage
    // stays, so that one view can serve row after row.
    void reset(const choice& codes);

    // Fills a box; false when the box is not enabled, and the value is dropped. The text
    // must outlive the request (the box keeps a view of it).
    bool fill(entry_field field, std::string_view text);

    [[nodiscard]] std::string_view field_text(entry_field field) const override;
    [[nodiscard]] bool field_enabled(entry_field field) const override;
    void set_field_text(entry_field field, const std::string& text) override;
    void show_error(const std::string& message) override;
    void show_results(const std::string& public_text,
                      const std::string& occupational_text) override;

    [[nodiscard]] const std::vector<std::string>& errors() const { return errors_; }
    [[nodiscard]] const std::string& public_text() const { return public_text_; }
    [[nodiscard]] const std::string& occupational_text() const { return occupational_text_; }

private:
    static std::size_t index(entry_field field) { return static_cast<std::size_t>(field); }

    std::array<std::string_view, all_entry_fields.size()> texts_;
    std::array<std::string, all_entry_fields.size()> written_; // texts the request set
    std::array<bool, all_entry_fields.size()> enabled_{};
    std::vector<std::string> errors_;
    std::string public_text_;
    std::string occupational_text_;
};

} // namespace kestrel::cli
