/*
 * Redraws one terminal line in place, dropping calls that come within 200 ms of the last drawing,
 * or of construction, unless they are final.
 */
#include "progress_bar.hpp"

#include <algorithm>
#include <ostream>
#include <string>

namespace kestrel::cli {

void progress_bar::update(std::size_t rows, std::size_t bytes, bool final) {
    if (!on_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!final && now - last_ < std::chrono::milliseconds(200)) {
        return;
    }
    last_ = now;
    err_ << '\r';
    if (total_ > 0) {
        // The cap at 1.0 keeps `30 - filled` from going negative before its cast; a share of 0.5
        // fills 15 cells and shows 50%.
        const double share =
            std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_));
        const int filled = static_cast<int>(share * 30);
        err_ << '[' << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(30 - filled), ' ') << "] "
             << static_cast<int>(share * 100) << "% ";
    }
    err_ << rows << " rows" << (final ? "\n" : "") << std::flush;
}

} // namespace kestrel::cli
