// The user's decimal separator: one rule for the window and the tools, from the environment.
#include "core/decoder/DecimalSeparator.h"

#include <unicode/unum.h>
#include <unicode/ures.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace decoder {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <class Test>
bool all(std::string_view text, Test test)
{
    for (char c : text) {
        if (!test(c))
            return false;
    }
    return true;
}

// The POSIX modifiers that name a script; other modifiers (euro, a variant) leave the
// separator as the language and territory have it.
std::string_view scriptOf(std::string_view modifier)
{
    struct Row {
        std::string_view modifier, script;
    };
    static constexpr std::array kScripts = {
        Row{"latin", "Latn"},
        Row{"cyrillic", "Cyrl"},
        Row{"devanagari", "Deva"},
        Row{"arabic", "Arab"},
    };
    for (const Row& row : kScripts) {
        if (row.modifier == modifier)
            return row.script;
    }
    return {};
}

} // namespace

std::string numericLocaleName(const EnvironmentLookup& lookup)
{
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = lookup(name);
        if (value && *value)
            return value;
    }
    return {};
}

std::optional<std::string> icuLocaleId(std::string_view posixName)
{
    std::string_view modifier;
    if (const size_t at = posixName.find('@'); at != std::string_view::npos) {
        modifier = posixName.substr(at + 1);
        posixName = posixName.substr(0, at);
    }
    if (const size_t dot = posixName.find('.'); dot != std::string_view::npos)
        posixName = posixName.substr(0, dot);
    std::string_view language = posixName;
    std::string_view territory;
    if (const size_t underscore = posixName.find('_'); underscore != std::string_view::npos) {
        language = posixName.substr(0, underscore);
        territory = posixName.substr(underscore + 1);
        if (territory.empty() || !all(territory, [](char c) { return isLetter(c) || isDigit(c); }))
            return std::nullopt;
    }
    // "C" and "POSIX" fail here too: neither is a language of two or three letters.
    if (language.size() < 2 || language.size() > 3 || !all(language, isLetter))
        return std::nullopt;
    std::string id;
    for (char c : language)
        id.push_back(char(c | 0x20));
    if (const std::string_view script = scriptOf(modifier); !script.empty())
        id += "_" + std::string(script);
    if (!territory.empty())
        id += "_";
    for (char c : territory)
        id.push_back(isLetter(c) ? char(c & ~0x20) : c);
    return id;
}

char16_t decimalSeparator(const EnvironmentLookup& lookup)
{
    const std::optional<std::string> id = icuLocaleId(numericLocaleName(lookup));
    if (!id)
        return u'.';
    // The locale ICU has data for, old codes resolved ("iw_IL" is "he_IL"). For a language it
    // has none for, ICU would take its default locale, which it fixed from the environment when
    // first used; such a language gets the root locale's point instead.
    UErrorCode status = U_ZERO_ERROR;
    std::string found;
    {
        const std::unique_ptr<UResourceBundle, decltype(&ures_close)> bundle(
            ures_open(nullptr, id->c_str(), &status), &ures_close);
        if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || !bundle)
            return u'.';
        const char* actual = ures_getLocaleByType(bundle.get(), ULOC_ACTUAL_LOCALE, &status);
        if (U_FAILURE(status) || !actual)
            return u'.';
        found = actual;
    }
    status = U_ZERO_ERROR;
    const std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_DECIMAL, nullptr, 0, found.c_str(), nullptr, &status), &unum_close);
    if (U_FAILURE(status) || !format)
        return u'.';
    UChar symbol[4] = {};
    const int32_t length =
        unum_getSymbol(format.get(), UNUM_DECIMAL_SEPARATOR_SYMBOL, symbol, 4, &status);
    if (U_FAILURE(status) || length != 1)
        return u'.';
    return char16_t(symbol[0]);
}

char16_t userDecimalSeparator()
{
    return decimalSeparator([](const char* name) -> const char* { return std::getenv(name); });
}

} // namespace decoder
