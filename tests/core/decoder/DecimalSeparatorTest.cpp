// The decimal separator rule: which variable names the locale, and what ICU says it uses.
#include "core/decoder/DecimalSeparator.h"

#include "tests/core/decoder/DecimalSeparatorCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

// Checks how a decimal separator is derived from the environment, first through the whole rule and
// then through its step from POSIX name to ICU id. The environment is passed in as a lookup
// function, so the tests supply their own variables and leave those of the process alone. One
// shared table covers points and commas; the last test covers a separator that is neither.
TEST(DecimalSeparator, EnvironmentsInPosixOrder)
{
    for (const decoder::testing::DecimalSeparatorCase& row :
        decoder::testing::kDecimalSeparatorCases) {
        SCOPED_TRACE(row.name);
        // Collects the names looked up; the check below is on which names occur, not on their
        // order or number.
        std::vector<const char*> asked;
        const char16_t separator = decoder::decimalSeparator([&](const char* name) {
            asked.push_back(name);
            if (std::strcmp(name, "LC_ALL") == 0)
                return row.lcAll;
            if (std::strcmp(name, "LC_NUMERIC") == 0)
                return row.lcNumeric;
            if (std::strcmp(name, "LANG") == 0)
                return row.lang;
            // The cast is needed because a lambda's return statements must all deduce one type,
            // and a bare nullptr is not a const char*.
            return static_cast<const char*>(nullptr);
        });
        EXPECT_EQ(separator, row.separator);
        // LC_CTYPE, LC_MESSAGES and the others never decide how numbers are written.
        for (const char* name : asked)
            EXPECT_TRUE(std::strcmp(name, "LC_ALL") == 0 || std::strcmp(name, "LC_NUMERIC") == 0 ||
                std::strcmp(name, "LANG") == 0)
                << name;
    }
}

TEST(DecimalSeparator, PosixNamesBecomeIcuIds)
{
    // A script modifier becomes a script subtag between language and territory, so "sr_RS@latin"
    // gives "sr_Latn_RS"; other modifiers and the code set are dropped. Letter case is normalised,
    // and a malformed name gives no id, not a shortened one.
    const std::map<std::string, std::optional<std::string>> rows = {
        {"de_DE.UTF-8", "de_DE"},
        {"de_DE.UTF-8@euro", "de_DE"},
        {"de_DE@euro", "de_DE"},
        {"sr_RS@latin", "sr_Latn_RS"},
        {"uz_UZ.UTF-8@cyrillic", "uz_Cyrl_UZ"},
        {"ca_ES.UTF-8@valencia", "ca_ES"},
        {"es_419", "es_419"},
        {"DE_de.utf8", "de_DE"},
        {"ast", "ast"},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {"de_", std::nullopt},
        {"d", std::nullopt},
        {"../de_DE", std::nullopt},
        {"de_DE/x", std::nullopt},
    };
    for (const auto& [name, id] : rows)
        EXPECT_EQ(decoder::icuLocaleId(name), id) << name;
}

TEST(DecimalSeparator, ALocaleWhoseSeparatorIsNotAPointOrComma)
{
    // Arabic as written in Egypt uses the Arabic decimal separator, one UTF-16 unit.
    const char16_t separator = decoder::decimalSeparator(
        [](const char* name) { return std::strcmp(name, "LANG") == 0 ? "ar_EG.UTF-8" : nullptr; });
    EXPECT_EQ(separator, u'\u066B');
}

} // namespace
