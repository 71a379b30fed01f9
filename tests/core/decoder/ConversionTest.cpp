// The conversions behind each element: value to code, text to code, code to character, upper case.
#include "core/decoder/CharacterConversion.h"
#include "core/decoder/IntegerConversion.h"
#include "core/decoder/UpperCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace std::literals;
using decoder::CodeResult;
using decoder::CodeStatus;
using script::Value;

namespace {

// Runs tables of inputs through the number, character and upper-case conversions and compares the
// answers with those written in the rows. A value or text becomes a 32-bit code or a failure
// status, a code becomes one UTF-16 unit or nothing, and letters are raised one code point at a
// time. The rows lean towards the edges: halves, range limits, NUL, unpaired surrogates. The quick
// digit parser is the exception, held to the full parser's answer in place of a fixed one.
constexpr CodeResult ok(int32_t code) { return {CodeStatus::Ok, code}; }
// A success with code 0, as Empty and False give, differs from this in its status alone, so the
// status has to be looked at before the code is used.
constexpr CodeResult kNotANumber{CodeStatus::NotANumber, 0};
constexpr CodeResult kOutOfRange{CodeStatus::OutOfRange, 0};

TEST(IntegerConversion, Values)
{
    struct Row {
        const char* name;
        Value value;
        CodeResult expected;
    };
    // Halves go to the even neighbour, so 65.5 and 66.5 both give 66. The range is judged after
    // rounding: 2147483647.5 becomes 2147483648 and is refused, while -2147483648.5 becomes
    // -2147483648 and still fits. Currency is built from an integer scaled by 10000, so 655000
    // stands for 65.5. Text follows the same rounding once it is read: "7.25e1" is 72.5 and gives
    // 72. Infinity counts as out of range, NaN as no number.
    const Row rows[] = {
        {"half rounds up to even", Value::doubleValue(65.5), ok(66)},
        {"half rounds down to even", Value::doubleValue(66.5), ok(66)},
        {"minus one half gives zero", Value::doubleValue(-0.5), ok(0)},
        {"minus three halves", Value::doubleValue(-1.5), ok(-2)},
        {"just under a half", Value::doubleValue(65.49999999), ok(65)},
        {"largest Long", Value::doubleValue(2147483647.0), ok(INT32_MAX)},
        {"rounds past the largest Long", Value::doubleValue(2147483647.5), kOutOfRange},
        {"rounds to the smallest Long", Value::doubleValue(-2147483648.5), ok(INT32_MIN)},
        {"1e308", Value::doubleValue(1e308), kOutOfRange},
        {"infinity", Value::doubleValue(std::numeric_limits<double>::infinity()), kOutOfRange},
        {"NaN", Value::doubleValue(std::nan("")), kNotANumber},
        {"Single half", Value::single(2.5f), ok(2)},
        {"Currency half to even", Value::currency(655000), ok(66)},
        {"Currency other half", Value::currency(665000), ok(66)},
        {"Currency minus one half", Value::currency(-5000), ok(0)},
        {"Currency minus three halves", Value::currency(-15000), ok(-2)},
        {"Currency beyond Long", Value::currency(int64_t(3000000000) * 10000), kOutOfRange},
        {"Date serial half to even", Value::date(45000.5), ok(45000)},
        {"Date with time", Value::date(72.75), ok(73)},
        {"true", Value::boolean(true), ok(-1)},
        {"false", Value::boolean(false), ok(0)},
        {"Empty", Value::empty(), ok(0)},
        {"Byte", Value::byte(200), ok(200)},
        {"Integer", Value::integer(-5), ok(-5)},
        {"Long", Value::longValue(72), ok(72)},
        {"text", Value::string(u" 72 "), ok(72)},
        {"hexadecimal text", Value::string(u"&H48"), ok(72)},
        {"text with exponent", Value::string(u"7.25e1"), ok(72)},
        {"text that is no number", Value::string(u"H"), kNotANumber},
        {"empty text", Value::string(u""), kNotANumber},
        {"Null", Value::null(), kNotANumber},
        {"Nothing", Value::nothing(), kNotANumber},
        {"array", Value::array({Value::longValue(72)}), kNotANumber},
    };
    for (const Row& row : rows) {
        // A failed EXPECT_EQ does not end the loop, so one run reports all the bad rows, and the
        // trace tells which they are.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decoder::valueToCode(row.value, u'.'), row.expected);
    }
}

TEST(IntegerConversion, Texts)
{
    struct Row {
        const char* name;
        std::u16string_view text;
        // Given per row because it changes what a text means: with a comma here "65,5" is 65.5 and
        // gives 66.
        char16_t decimal;
        CodeResult expected;
    };
    // Hexadecimal text is a 32-bit pattern, so eight F digits are -1 and a ninth is out of range.
    // Digits too large for a Long are still a number, hence OutOfRange and not NotANumber. The sv
    // suffix on the NUL row keeps the NUL in the view; without it the view would end at "72" and
    // the row would test plain digits.
    const Row rows[] = {
        {"digits", u"72", u'.', ok(72)},
        {"sign and spaces", u"  -72  ", u'.', ok(-72)},
        {"plus sign", u"+72", u'.', ok(72)},
        {"trailing line break", u"105\r\n", u'.', ok(105)},
        {"tabs", u"\t105\t", u'.', ok(105)},
        {"locale decimal comma", u"65,5", u',', ok(66)},
        {"decimal point", u"66.5", u'.', ok(66)},
        {"exponent in either case", u"72E0", u'.', ok(72)},
        {"octal", u"&o110", u'.', ok(72)},
        {"hexadecimal minus one", u"&HFFFFFFFF", u'.', ok(-1)},
        {"hexadecimal beyond 32 bits", u"&HFFFFFFFFF", u'.', kOutOfRange},
        {"twenty nines", u"99999999999999999999", u'.', kOutOfRange},
        {"just past the Long range", u"2147483648", u'.', kOutOfRange},
        {"smallest Long", u"-2147483648", u'.', ok(INT32_MIN)},
        {"1e308", u"1e308", u'.', kOutOfRange},
        {"an expression", u"60+5", u'.', kNotANumber},
        {"space inside", u"7 2", u'.', kNotANumber},
        {"empty", u"", u'.', kNotANumber},
        {"only spaces", u"   ", u'.', kNotANumber},
        {"NUL after digits", u"72\0"sv, u'.', kNotANumber},
        {"full-width digits", u"\uFF17\uFF12", u'.', kNotANumber},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decoder::textToCode(row.text, row.decimal), row.expected);
    }
}

// The quick path for plain digits must never disagree with the engine's number rules.
TEST(IntegerConversion, QuickPathAgreesWithFullPath)
{
    // The texts crowd the places where a short parser could slip: both sides of each Long limit,
    // lone and doubled signs, and leading zeros that make a small number long. 4294967368 is 2^32
    // + 72, so arithmetic that wrapped at 32 bits would answer 72.
    const std::u16string_view texts[] = {
        u"0",
        u"-0",
        u"+0",
        u"72",
        u" 72",
        u"72 ",
        u"\t72\r\n",
        u"-72",
        u"+72",
        u"007",
        u"2147483647",
        u"2147483648",
        u"-2147483648",
        u"-2147483649",
        u"999999999999999999",
        u"000000000000000072",
        u"1",
        u"255",
        u"256",
        u"",
        u"-",
        u"+",
        u" ",
        u"- 1",
        u"++1",
        u"1-",
        u"1 2",
        u"\n",
        u"4294967368",
    };
    for (std::u16string_view text : texts) {
        // Narrowing each UTF-16 unit to a char loses nothing here because the texts are all ASCII.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const auto quick = decoder::plainTextToCode(text);
        // An empty result means the quick path leaves the text to the full one, which is allowed
        // for any text; only an answer it does give has to match. The point passed to the full
        // path has no effect on the outcome, as no text in the list holds a point or comma.
        if (quick) {
            EXPECT_EQ(*quick, decoder::fullTextToCode(text, u'.'));
        }
    }
    // The loop would also pass if the quick path declined everything, so this pins that it does
    // handle a sign with surrounding white space.
    EXPECT_TRUE(decoder::plainTextToCode(u" -72\r\n"));
    EXPECT_FALSE(decoder::plainTextToCode(u"&H48"));
}

TEST(CharacterConversion, Codes)
{
    struct Row {
        int32_t code;
        std::optional<char16_t> expected;
    };
    // Codes map as in Windows-1252: 128 is the euro sign and 0x9F is U+0178, while 0x81 and 0x8D,
    // which have no character there, keep their own value. Codes outside 0 to 255 give nothing;
    // cut down to a byte, 256 would turn into NUL and -1 into 255.
    const Row rows[] = {
        {0, u'\0'},
        {65, u'A'},
        {127, u'\x7F'},
        {128, u'\u20AC'},
        {0x81, u'\x81'},
        {0x8D, u'\x8D'},
        {0x9F, u'\u0178'},
        {0xA0, u'\xA0'},
        {255, u'\xFF'},
        {256, std::nullopt},
        {-1, std::nullopt},
        {INT32_MIN, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(decoder::codeToCharacter(row.code), row.expected);
    }
}

TEST(UpperCase, SimpleMappingPerCodePoint)
{
    struct Row {
        const char* name;
        std::u16string_view in, out;
    };
    // No row changes length: sharp s stays as it is and does not grow to two letters. A surrogate
    // pair is mapped as one code point, U+10428 to U+10400, and an unpaired half passes through
    // while its neighbour is still raised. The lead surrogate's literal is split because a
    // hexadecimal escape would otherwise take the "a" after it as another digit.
    const Row rows[] = {
        {"token", u"%charcode%-1", u"%CHARCODE%-1"},
        {"quoted text too", u"asc(\"a\")", u"ASC(\"A\")"},
        {"Latin-1", u"\u00E4\u00FF", u"\u00C4\u0178"},
        {"sharp s has no single upper case", u"\u00DF", u"\u00DF"},
        {"Greek final sigma", u"\u03C2", u"\u03A3"},
        {"supplementary pair", u"\U00010428x", u"\U00010400X"},
        {"unpaired lead kept",
            u"\xD801"
            u"a"sv,
            u"\xD801"
            u"A"sv},
        {"unpaired trail kept", u"a\xDC28"sv, u"A\xDC28"sv},
        {"NUL kept", u"a\0b"sv, u"A\0B"sv},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decoder::upperCase(row.in), row.out);
    }
}

} // namespace
