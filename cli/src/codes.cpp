/*
 * Words the message for a refused category code; a highest of 2 gives "1 or 2", of 1 just "1".
 */
#include "codes.hpp"

namespace kestrel::cli {

std::string category_error(std::string_view name, std::string_view text, int highest) {
    std::string codes = "1";
    for (int k = 2; k <= highest; ++k) {
        codes += (k == highest ? " or " : ", ") + std::to_string(k);
    }
    return std::string(name) + " must be " + codes + ", not '" + std::string(text) + "'";
}

} // namespace kestrel::cli
