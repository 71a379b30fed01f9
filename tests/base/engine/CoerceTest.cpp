// Conversions between subtypes: number texts, rounding, ranges and CStr renderings.
#include "base/engine/Coerce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace script;

namespace {

class FixedContext : public Context {
public:
    explicit FixedContext(char16_t sep = u'.') { m_settings.decimalSeparator = sep; }
    const EngineSettings& settings() const override { return m_settings; }
    bool charge(uint64_t) override { return true; }
    void markNondeterministic() override {}

private:
    EngineSettings m_settings;
};

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

} // namespace

TEST(Coerce, ParsesNumberTexts)
{
    struct Row {
        const char* name;
        std::u16string text;
        char16_t sep;
        std::optional<double> want;
    };
    const Row rows[] = {
        {"plain integer", u"72", u'.', 72},
        {"spaces around", u"  72 \t", u'.', 72},
        {"sign and fraction", u"-1.5", u'.', -1.5},
        {"leading point", u".5", u'.', 0.5},
        {"trailing point", u"5.", u'.', 5},
        {"exponent", u"1.5e3", u'.', 1500},
        {"negative exponent", u"15E-1", u'.', 1.5},
        {"hex fits 16 bits is two's complement", u"&HFFFF", u'.', -1},
        {"hex of 32 bits", u"&HFFFFFFFF", u'.', -1},
        {"hex between", u"&H10000", u'.', 65536},
        {"hex lower case", u"&h48", u'.', 72},
        {"octal", u"&O777", u'.', 511},
        {"comma separator", u"1,5", u',', 1.5},
        {"point is grouping under comma", u"1.000", u',', 1000},
        {"grouping", u"1,000", u'.', 1000},
        {"currency sign", u"$5", u'.', 5},
        {"empty text", u"", u'.', std::nullopt},
        {"only spaces", u"   ", u'.', std::nullopt},
        {"letters", u"abc", u'.', std::nullopt},
        {"trailing garbage", u"12a", u'.', std::nullopt},
        {"sign alone", u"-", u'.', std::nullopt},
        {"exponent without digits", u"1e", u'.', std::nullopt},
        {"hex without digits", u"&H", u'.', std::nullopt},
        {"octal digit out of range", u"&O8", u'.', std::nullopt},
        {"grouping is not checked", u"1.5", u',', 15},
        {"two points", u"1.2.3", u'.', std::nullopt},
    };
    for (const auto& r : rows) {
        auto got = parseNumber(r.text, r.sep);
        ASSERT_EQ(got.has_value(), r.want.has_value()) << r.name;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *r.want) << r.name;
        }
    }
}

TEST(Coerce, RoundsHalfToEven)
{
    const double rows[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {65.5, 66},
        {66.5, 66}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}};
    for (const auto& r : rows)
        EXPECT_EQ(roundHalfEven(r[0]), r[1]) << r[0];
}

TEST(Coerce, FormatsNumbersAsCStrDoes)
{
    struct Row {
        double x;
        const char* want;
    };
    const Row rows[] = {
        {0, "0"},
        {1, "1"},
        {-72, "-72"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "1E+20"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {1.5e-7, "1.5E-07"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {-2.5e100, "-2.5E+100"},
        {1234.5, "1234.5"},
        {9.9999999999999999e14, "1E+15"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(narrow(formatDouble(r.x, u'.')), r.want) << r.x;
    EXPECT_EQ(narrow(formatDouble(1.5, u',')), "1,5");
    EXPECT_EQ(narrow(formatSingle(1.1f, u'.')), "1.1");
    EXPECT_EQ(narrow(formatSingle(1e7f, u'.')), "1E+07");
    EXPECT_EQ(narrow(formatCurrency(15000, u'.')), "1.5");
    EXPECT_EQ(narrow(formatCurrency(-12345, u'.')), "-1.2345");
    EXPECT_EQ(narrow(formatCurrency(INT64_MIN, u'.')), "-922337203685477.5808");
}

TEST(Coerce, ConvertsToLongAndIntegerWithRoundingAndRange)
{
    FixedContext ctx;
    struct Row {
        const char* name;
        Value v;
        int64_t want;
        int errorNumber;
    };
    const Row rows[] = {
        {"half to even down", Value::doubleValue(2.5), 2, 0},
        {"half to even up", Value::doubleValue(3.5), 4, 0},
        {"negative half", Value::doubleValue(-0.5), 0, 0},
        {"true is minus one", Value::boolean(true), -1, 0},
        {"empty is zero", Value::empty(), 0, 0},
        {"text with spaces", Value::string(u" 42 "), 42, 0},
        {"hex text", Value::string(u"&H48"), 72, 0},
        {"currency rounds half to even", Value::currency(25000), 2, 0},
        {"largest long", Value::doubleValue(2147483647.4), 2147483647, 0},
        {"beyond long", Value::doubleValue(2147483647.5), 0, 6},
        {"null", Value::null(), 0, 94},
        {"word", Value::string(u"abc"), 0, 13},
        {"empty text", Value::string(u""), 0, 13},
        {"huge exponent text", Value::string(u"1e400"), 0, 6},
        {"nothing", Value::nothing(), 0, 91},
    };
    for (const auto& r : rows) {
        auto got = toLong(ctx, r.v);
        if (r.errorNumber) {
            ASSERT_FALSE(got.ok()) << r.name;
            EXPECT_EQ(got.error().number, r.errorNumber) << r.name;
        } else {
            ASSERT_TRUE(got.ok()) << r.name;
            EXPECT_EQ(got.value(), r.want) << r.name;
        }
    }
    EXPECT_EQ(toInteger(ctx, Value::longValue(32768)).error().number, 6);
    EXPECT_EQ(toInteger(ctx, Value::doubleValue(-32768.4)).value(), -32768);
    EXPECT_EQ(toByte(ctx, Value::integer(-1)).error().number, 6);
    EXPECT_EQ(toByte(ctx, Value::doubleValue(255.4)).value(), 255);
}

TEST(Coerce, ConvertsToBooleanAndText)
{
    FixedContext ctx;
    EXPECT_TRUE(toBoolean(ctx, Value::string(u"tRUE")).value());
    EXPECT_FALSE(toBoolean(ctx, Value::string(u"False")).value());
    EXPECT_TRUE(toBoolean(ctx, Value::string(u"0.5")).value());
    EXPECT_FALSE(toBoolean(ctx, Value::string(u"0")).value());
    EXPECT_EQ(toBoolean(ctx, Value::string(u"yes")).error().number, 13);
    EXPECT_EQ(toBoolean(ctx, Value::null()).error().number, 94);

    EXPECT_EQ(narrow(toText(ctx, Value::boolean(true)).value()), "True");
    EXPECT_EQ(narrow(toText(ctx, Value::empty()).value()), "");
    EXPECT_EQ(narrow(toText(ctx, Value::integer(-5)).value()), "-5");
    EXPECT_EQ(narrow(toText(FixedContext(u','), Value::doubleValue(0.25)).value()), "0,25");
    EXPECT_EQ(toText(ctx, Value::null()).error().number, 94);
    EXPECT_EQ(toText(ctx, Value::array({})).error().number, 13);
}

TEST(Coerce, ConvertsToCurrencyAndSingleWithRange)
{
    FixedContext ctx;
    EXPECT_EQ(toCurrencyUnits(ctx, Value::doubleValue(1.00015)).value(), 10002);
    EXPECT_EQ(toCurrencyUnits(ctx, Value::doubleValue(1e15)).error().number, 6);
    EXPECT_EQ(toCurrencyUnits(ctx, Value::longValue(-3)).value(), -30000);
    EXPECT_EQ(toSingle(ctx, Value::doubleValue(1e39)).error().number, 6);
    EXPECT_FLOAT_EQ(toSingle(ctx, Value::string(u"2.5")).value(), 2.5f);
}
