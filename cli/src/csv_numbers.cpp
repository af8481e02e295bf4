#include "csv_numbers.hpp"

#include <charconv>
#include <cmath>

namespace kestrel::cli {

void append_number(std::string& out, double value, char decimal_mark) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
    } else {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        const std::size_t start = out.size();
        out.append(buf, res.ptr);
        if (decimal_mark != '.') {
            if (const std::size_t point = out.find('.', start); point != std::string::npos) {
                out[point] = decimal_mark;
            }
        }
    }
}

} // namespace kestrel::cli
