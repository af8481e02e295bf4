#include "kestrel/locale_conventions.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

namespace kestrel {
namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool language_known(const icu::Locale& loc) {
    const char* language = loc.getLanguage();
    if (*language == '\0') {
        return std::strcmp(loc.getName(), "root") == 0;
    }
    int32_t count = 0;
    const icu::Locale* available = icu::NumberFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(available[i].getLanguage(), language) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string user_number_locale() {
    const char* value = nullptr;
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    if (value == nullptr) {
        return "en";
    }
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en";
    }
    return name;
}

std::optional<number_conventions> conventions_for_locale(std::string_view name) {
    std::string id(name);
    for (char& ch : id) {
        if (ch == '-') {
            ch = '_';
        }
    }
    if (id == "C" || id == "POSIX") {
        id = "en";
    }
    icu::Locale loc(id.c_str());
    if (loc.isBogus() || !language_known(loc)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    loc.setKeywordValue("numbers", "latn", status);
    status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(loc, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(loc, status));
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(format.get());
    if (U_FAILURE(status) || decimal == nullptr) {
        return std::nullopt;
    }

    using sym = icu::DecimalFormatSymbols;
    number_conventions conv;
    conv.decimal_separator = utf8(symbols.getSymbol(sym::kDecimalSeparatorSymbol));
    conv.group_separator = utf8(symbols.getSymbol(sym::kGroupingSeparatorSymbol));
    conv.minus_sign = utf8(symbols.getSymbol(sym::kMinusSignSymbol));
    conv.nan_text = utf8(symbols.getSymbol(sym::kNaNSymbol));
    conv.infinity_text = utf8(symbols.getSymbol(sym::kInfinitySymbol));
    conv.negative_infinity_text = conv.minus_sign + conv.infinity_text;
    conv.primary_group = decimal->isGroupingUsed() ? decimal->getGroupingSize() : 0;
    const int secondary = decimal->getSecondaryGroupingSize();
    conv.secondary_group = secondary > 0 ? secondary : conv.primary_group;
    return conv;
}

number_conventions user_number_conventions() {
    if (auto conv = conventions_for_locale(user_number_locale())) {
        return *conv;
    }
    return number_conventions{}; // the defaults are the English ones
}

} // namespace kestrel
