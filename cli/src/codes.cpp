#include "codes.hpp"

namespace kestrel::cli {

std::optional<std::int32_t> category_code(std::string_view text, int highest) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + highest) {
        return text[0] - '0';
    }
    return std::nullopt;
}

std::string category_error(std::string_view name, std::string_view text, int highest) {
    std::string codes = "1";
    for (int k = 2; k <= highest; ++k) {
        codes += (k == highest ? " or " : ", ") + std::to_string(k);
    }
    return std::string(name) + " must be " + codes + ", not '" + std::string(text) + "'";
}

} // namespace kestrel::cli
