#include "icu_conventions.hpp"

#include "kestrel/shared_module.hpp"

#include <array>
#include <cstring>
#include <string>
#include <unicode/uloc.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>

// ICU's C functions carry its major version in their names (ures_open is ures_open_72): the
// names to look up are the ones its headers rename to.
#define KESTREL_ICU_NAME(function) KESTREL_ICU_QUOTE(function)
#define KESTREL_ICU_QUOTE(function) #function

namespace kestrel::detail {
namespace {

// Exported by ICU's common library though its header is not installed: a string at a path
// of keys, from the first of the locale's parents that has it, as ICU's own number
// formats look up their symbols and patterns.
using string_with_fallback_fn = const UChar* (*)(const UResourceBundle* bundle, const char* path,
                                                 int32_t* length, UErrorCode* status);

// The ICU functions used, looked up in its common library, which is all the number data
// needs. Linking ICU instead, or loading its formatting library, costs every start of the
// command line the loading of code that C and English never need.
struct icu_api {
    decltype(&uloc_getName) get_name = nullptr;
    decltype(&uloc_getLanguage) get_language = nullptr;
    decltype(&uloc_getBaseName) get_base_name = nullptr;
    decltype(&uloc_setKeywordValue) set_keyword = nullptr;
    decltype(&ures_open) open_bundle = nullptr;
    decltype(&ures_openDirect) open_bundle_direct = nullptr;
    decltype(&ures_getByKey) bundle_entry = nullptr;
    decltype(&ures_close) close_bundle = nullptr;
    string_with_fallback_fn string_with_fallback = nullptr;
    decltype(&u_strToUTF8) to_utf8 = nullptr;
    bool loaded = false;
};

template <typename F> bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(platform::module_symbol(library, name));
    return function != nullptr;
}

icu_api load_icu() {
    icu_api api;
    // Never closed: ICU keeps caches that only its own clean-up would free.
    void* library = platform::load_versioned_library("icuuc", U_ICU_VERSION_MAJOR_NUM);
    if (library == nullptr) {
        return api;
    }
    api.loaded = find(library, KESTREL_ICU_NAME(uloc_getName), api.get_name) &&
                 find(library, KESTREL_ICU_NAME(uloc_getLanguage), api.get_language) &&
                 find(library, KESTREL_ICU_NAME(uloc_getBaseName), api.get_base_name) &&
                 find(library, KESTREL_ICU_NAME(uloc_setKeywordValue), api.set_keyword) &&
                 find(library, KESTREL_ICU_NAME(ures_open), api.open_bundle) &&
                 find(library, KESTREL_ICU_NAME(ures_openDirect), api.open_bundle_direct) &&
                 find(library, KESTREL_ICU_NAME(ures_getByKey), api.bundle_entry) &&
                 find(library, KESTREL_ICU_NAME(ures_close), api.close_bundle) &&
                 find(library, KESTREL_ICU_NAME(ures_getStringByKeyWithFallback),
                      api.string_with_fallback) &&
                 find(library, KESTREL_ICU_NAME(u_strToUTF8), api.to_utf8);
    return api;
}

const icu_api& icu() {
    static const icu_api api = load_icu();
    return api;
}

// Whether ICU has a locale of this language among the ones it lists as installed: one
// look-up in its index, where every language with data has a bundle of its own.
bool language_installed(const icu_api& api, const char* language) {
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* index = api.open_bundle_direct(nullptr, "res_index", &status);
    UResourceBundle* installed = api.bundle_entry(index, "InstalledLocales", nullptr, &status);
    UResourceBundle* entry = api.bundle_entry(installed, language, nullptr, &status);
    const bool found = U_SUCCESS(status);
    api.close_bundle(entry);
    api.close_bundle(installed);
    api.close_bundle(index);
    return found;
}

// The UTF-8 text at `path` in the locale's data or its parents'.
bool text_at(const icu_api& api, const UResourceBundle* locale, const char* path,
             std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const UChar* text = api.string_with_fallback(locale, path, &length, &status);
    if (U_FAILURE(status) || text == nullptr) {
        return false;
    }
    std::array<char, 256> utf8{};
    int32_t written = 0;
    api.to_utf8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, text, length, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return false;
    }
    out.assign(utf8.data(), static_cast<std::size_t>(written));
    return true;
}

// The grouping of a decimal pattern such as "#,##,##0.###", read as ICU reads it: the
// primary group is the digits after the last separator, the secondary those between the
// last two; without a separator there is no grouping.
void grouping_of(const std::string& pattern, number_conventions& conv) {
    std::array<int, 3> sizes{0, -1, -1}; // the last three groups, the innermost first
    const std::size_t begin = pattern.find_first_of("#0123456789@,");
    for (std::size_t i = begin; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        if (ch == ',') {
            sizes = {0, sizes[0], sizes[1]};
        } else if (ch == '#' || ch == '@' || (ch >= '0' && ch <= '9')) {
            ++sizes[0];
        } else {
            break;
        }
    }
    const bool grouped = sizes[1] != -1;
    conv.primary_group = grouped ? sizes[0] : 0;
    const int secondary = sizes[2] != -1 && sizes[1] != sizes[0] ? sizes[1] : 0;
    conv.secondary_group = secondary > 0 ? secondary : conv.primary_group;
}

} // namespace

std::optional<number_conventions> icu_conventions(const std::string& id) {
    const icu_api& api = icu();
    if (!api.loaded) {
        return std::nullopt;
    }
    std::array<char, ULOC_FULLNAME_CAPACITY + ULOC_KEYWORD_AND_VALUES_CAPACITY> name{};
    UErrorCode status = U_ZERO_ERROR;
    api.get_name(id.c_str(), name.data(), static_cast<int32_t>(name.size()) - 1, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return std::nullopt;
    }
    std::array<char, ULOC_LANG_CAPACITY> language{};
    api.get_language(name.data(), language.data(), static_cast<int32_t>(language.size()) - 1,
                     &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return std::nullopt;
    }
    // The root locale is the only one without a language that ICU has data for.
    if (language[0] == '\0' ? std::strcmp(name.data(), "root") != 0
                            : !language_installed(api, language.data())) {
        return std::nullopt;
    }
    // Keywords (a locale's own digits among them) change none of the Latin digits' symbols.
    // Set one first: a name that ends in an empty or malformed keyword list keeps it as its
    // base name, which ICU then finds no data for.
    status = U_ZERO_ERROR;
    api.set_keyword("numbers", "latn", name.data(), static_cast<int32_t>(name.size()) - 1, &status);
    status = U_ZERO_ERROR;
    std::array<char, ULOC_FULLNAME_CAPACITY> base{};
    api.get_base_name(name.data(), base.data(), static_cast<int32_t>(base.size()) - 1, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return std::nullopt;
    }
    UResourceBundle* locale = api.open_bundle(nullptr, base.data(), &status);
    if (U_FAILURE(status)) {
        api.close_bundle(locale);
        return std::nullopt;
    }
    number_conventions conv;
    std::string pattern;
    const bool found =
        text_at(api, locale, "NumberElements/latn/symbols/decimal", conv.decimal_separator) &&
        text_at(api, locale, "NumberElements/latn/symbols/group", conv.group_separator) &&
        text_at(api, locale, "NumberElements/latn/symbols/minusSign", conv.minus_sign) &&
        text_at(api, locale, "NumberElements/latn/symbols/nan", conv.nan_text) &&
        text_at(api, locale, "NumberElements/latn/symbols/infinity", conv.infinity_text) &&
        text_at(api, locale, "NumberElements/latn/patterns/decimalFormat", pattern);
    api.close_bundle(locale);
    if (!found) {
        return std::nullopt;
    }
    conv.negative_infinity_text = conv.minus_sign + conv.infinity_text;
    grouping_of(pattern, conv);
    return conv;
}

} // namespace kestrel::detail
