// The user's decimal separator: one rule for the window and the tools, from the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace decoder {

// Answers the value of an environment variable, or nullptr when it is not set (as getenv does).
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The locale that governs numbers: LC_ALL, else LC_NUMERIC, else LANG; an empty value counts as
// unset. Empty when none is named.
std::string numericLocaleName(const EnvironmentLookup& lookup);

// The ICU locale id for a POSIX locale name such as "sr_RS.UTF-8@latin" ("sr_Latn_RS");
// nullopt for C, POSIX and anything that is not a language[_territory][.codeset][@modifier].
std::optional<std::string> icuLocaleId(std::string_view posixName);

// The decimal separator of the named locale as ICU's locale data has it; '.' when no locale is
// named, for C and POSIX, and where the locale's separator is not one UTF-16 unit.
char16_t decimalSeparator(const EnvironmentLookup& lookup);

// decimalSeparator() of the process's own environment.
char16_t userDecimalSeparator();

} // namespace decoder
