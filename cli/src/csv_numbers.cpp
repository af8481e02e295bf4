#include "csv_numbers.hpp"

#include <charconv>
#include <cmath>

namespace kestrel::cli {

void append_number(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
    } else {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    }
}

} // namespace kestrel::cli
