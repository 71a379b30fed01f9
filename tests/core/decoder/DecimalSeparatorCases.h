// Environments and the decimal separator they give, for the rule itself and for each front end.
#pragma once

namespace decoder::testing {

// nullptr: the variable is not set.
struct DecimalSeparatorCase {
    const char* name;
    // The first of the three variables that is set and not empty decides, in the order of these
    // fields; later ones are then ignored.
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    char16_t separator;
};

// A variable that names C or POSIX ends the search as well: with LC_ALL "C" and a German LANG the
// answer is a point. The language is not enough to decide, since de_DE gives a comma and de_CH a
// point. A name that is malformed or unknown falls back to the point.
inline const DecimalSeparatorCase kDecimalSeparatorCases[] = {
    {"nothing named", nullptr, nullptr, nullptr, u'.'},
    {"LANG alone", nullptr, nullptr, "de_DE.UTF-8", u','},
    {"LC_NUMERIC over LANG", nullptr, "en_US.UTF-8", "de_DE.UTF-8", u'.'},
    {"LC_ALL over LC_NUMERIC", "de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", u','},
    {"empty LC_ALL counts as unset", "", "fr_FR.UTF-8", "en_US.UTF-8", u','},
    {"all empty", "", "", "", u'.'},
    {"C over a named language", "C", nullptr, "de_DE.UTF-8", u'.'},
    {"POSIX", nullptr, "POSIX", "de_DE.UTF-8", u'.'},
    {"C with a code set", "C.UTF-8", nullptr, nullptr, u'.'},
    {"euro modifier", "de_DE.UTF-8@euro", nullptr, nullptr, u','},
    {"territory decides", "de_CH.UTF-8", nullptr, nullptr, u'.'},
    {"script modifier", "sr_RS.UTF-8@latin", nullptr, nullptr, u','},
    {"language alone", "ru", nullptr, nullptr, u','},
    {"a withdrawn language code", "in_ID.UTF-8", nullptr, nullptr, u','},
    {"unknown language", "xx_YY.UTF-8", nullptr, nullptr, u'.'},
    {"a path is no locale name", "/usr/lib/locale/de_DE", nullptr, nullptr, u'.'},
};

} // namespace decoder::testing
