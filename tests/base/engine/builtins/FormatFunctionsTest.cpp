// The Format* built-ins with US English regional defaults, called through their table.
#include "base/engine/Dates.h"
#include "base/engine/builtins/Builtins.h"
#include "tests/base/engine/EvalHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace script;

namespace {

using test::TestContext;

// Binds the shared harness call to the formatBuiltins() table, so a row needs only a function name
// and its arguments.
Result<Value> call(Context& ctx, std::u16string_view name, const std::vector<Value>& args)
{
    return test::call(ctx, formatBuiltins(), name, args);
}

Value num(double x) { return Value::doubleValue(x); }
// Takes an int16_t, so larger whole numbers such as 37623 or 2000000000 go through
// Value::longValue instead.
Value integer(int16_t n) { return Value::integer(n); }
Value text(std::u16string s) { return Value::string(std::move(s)); }
// An argument skipped between commas. It lets a row set a later option, such as parentheses, while
// the options before it keep their defaults.
const Value omitted = Value::missing();
// True in the tristate arguments is -1 and False is 0. The rows also pass -2, which asks for the
// regional default just as an omitted argument does.
const Value yes = Value::integer(-1);
const Value no = Value::integer(0);

// want is the text returned (always a String), or an error number.
struct Row {
    const char* name;
    std::u16string_view fn;
    std::vector<Value> args;
    std::u16string want;
    // Zero means the call must succeed and want is compared. Any other number means the call must
    // fail with it, and want is ignored.
    int error = 0;
};

// Checks determinism for each row, then either the error number or the text. The ASSERT macros
// return from this function, so a row that fails one of them ends the whole table, while a failed
// EXPECT lets the next rows run.
void check(const std::vector<Row>& rows, char16_t sep = u'.')
{
    for (const auto& r : rows) {
        // A new context per row keeps the nondeterminism flag raised by one row from showing up in
        // the next.
        TestContext ctx;
        ctx.setDecimalSeparator(sep);
        // With no practical limit, a row can only fail because of its arguments. The limit has its
        // own test in LongResultsAreChargedFirst.
        ctx.setBudget(UINT64_MAX);
        auto got = call(ctx, r.fn, r.args);
        EXPECT_FALSE(ctx.nondeterministic()) << r.name << ": formatting is deterministic";
        if (r.error) {
            ASSERT_FALSE(got.ok()) << r.name;
            EXPECT_EQ(got.error().number, r.error) << r.name;
            continue;
        }
        ASSERT_TRUE(got.ok()) << r.name << ": error " << got.error().number;
        // The subtype is checked before asString() is read, so a number that merely shows the same
        // digits fails here.
        ASSERT_TRUE(got.value().is(Type::String)) << r.name;
        EXPECT_EQ(test::quoted(got.value().asString()), test::quoted(r.want)) << r.name;
    }
}

} // namespace

TEST(FormatFunctions, FormatNumber)
{
    // Rounding works on decimal digits: 1.005 is stored slightly below 1.005, yet gives 1.01, and
    // 1/3 to 17 places gives fifteen 3s and two zeros. The Single 0.1 is about 0.1000000015 as a
    // Double, but its 7 digits are padded with zeros. Currency is given in ten-thousandths, so
    // -12345678 is -1,234.5678. As places, -1 means the default and -2 is error 5. Null is error
    // 13 as the number but 94 as the places.
    check({
        {"regional defaults", u"FormatNumber", {num(20000)}, u"20,000.00"},
        {"five places", u"FormatNumber", {num(20000), integer(5)}, u"20,000.00000"},
        {"no places rounds half away from zero", u"FormatNumber", {num(2.5), integer(0)}, u"3"},
        {"negative half away from zero", u"FormatNumber", {num(-2.5), integer(0)}, u"-3"},
        {"rounds the shown digits, not the binary value", u"FormatNumber", {num(1.005), integer(2)},
            u"1.01"},
        {"carry into a new digit and group", u"FormatNumber", {num(999.996)}, u"1,000.00"},
        {"no leading digit", u"FormatNumber", {num(0.2), omitted, no}, u".20"},
        {"leading digit", u"FormatNumber", {num(0.2), omitted, yes}, u"0.20"},
        {"negative without parentheses", u"FormatNumber", {num(-50), omitted, omitted, no},
            u"-50.00"},
        {"negative in parentheses", u"FormatNumber", {num(-50), omitted, omitted, yes}, u"(50.00)"},
        {"ungrouped", u"FormatNumber", {num(1000000), omitted, omitted, omitted, no},
            u"1000000.00"},
        {"use default is -2", u"FormatNumber",
            {num(1000000), integer(-1), integer(-2), integer(-2), integer(-2)}, u"1,000,000.00"},
        {"rounding to zero drops the sign", u"FormatNumber", {num(-0.001)}, u"0.00"},
        {"large double", u"FormatNumber", {num(1e20), integer(0)}, u"100,000,000,000,000,000,000"},
        {"small double", u"FormatNumber", {num(1.5e-7), integer(8)}, u"0.00000015"},
        {"only 15 digits are significant", u"FormatNumber", {num(1.0 / 3), integer(17)},
            u"0.33333333333333300"},
        {"a Single shows its 7 digits", u"FormatNumber", {Value::single(0.1f), integer(10)},
            u"0.1000000000"},
        {"currency keeps its four decimals", u"FormatNumber",
            {Value::currency(-12345678), integer(4)}, u"-1,234.5678"},
        {"numeric text", u"FormatNumber", {text(u"1234.5")}, u"1,234.50"},
        {"Boolean", u"FormatNumber", {Value::boolean(true), integer(0)}, u"-1"},
        {"Empty is zero", u"FormatNumber", {Value()}, u"0.00"},
        {"a date is its serial", u"FormatNumber", {Value::date(37623.5), integer(1)}, u"37,623.5"},
        {"places from a text", u"FormatNumber", {num(1.25), text(u"1")}, u"1.3"},
        {"no number", u"FormatNumber", {text(u"abc")}, u"", 13},
        {"Null", u"FormatNumber", {Value::null()}, u"", 13},
        {"places below -1", u"FormatNumber", {num(1), integer(-2)}, u"", 5},
        {"Null places", u"FormatNumber", {num(1), Value::null()}, u"", 94},
        {"tristate that is no number", u"FormatNumber", {num(1), omitted, text(u"x")}, u"", 13},
    });
}

TEST(FormatFunctions, FormatCurrencyAndFormatPercent)
{
    // Negative currency is in parentheses by default, while negative percentages keep the minus
    // sign. The sign stands before the dollar sign, as in -$5.00. Percentages are multiplied by
    // 100 before the digits are laid out, so 12.5 gains a group separator as 1,250% and 0.001
    // becomes .10% without its leading digit.
    check({
        {"dollars", u"FormatCurrency", {num(1234.567)}, u"$1,234.57"},
        {"negative in parentheses by default", u"FormatCurrency", {num(-1234.567)}, u"($1,234.57)"},
        {"negative with a sign", u"FormatCurrency", {num(-5), omitted, omitted, no}, u"-$5.00"},
        {"no leading digit", u"FormatCurrency", {num(0.5), omitted, no}, u"$.50"},
        {"currency subtype", u"FormatCurrency", {Value::currency(50000), integer(0)}, u"$5"},
        {"ungrouped, no places", u"FormatCurrency",
            {num(1234567), integer(0), omitted, omitted, no}, u"$1234567"},
        {"percent", u"FormatPercent", {num(0.5)}, u"50.00%"},
        {"percent rounds", u"FormatPercent", {num(0.123456), integer(1)}, u"12.3%"},
        {"negative percent", u"FormatPercent", {num(-0.5)}, u"-50.00%"},
        {"negative percent in parentheses", u"FormatPercent", {num(-0.5), omitted, omitted, yes},
            u"(50.00%)"},
        {"grouped percent", u"FormatPercent", {num(12.5), integer(0)}, u"1,250%"},
        {"percent of a fraction without leading digit", u"FormatPercent",
            {num(0.001), integer(2), no}, u".10%"},
        {"Null amount", u"FormatCurrency", {Value::null()}, u"", 13},
        {"percent of no number", u"FormatPercent", {text(u"half")}, u"", 13},
    });
}

TEST(FormatFunctions, TheDecimalSeparatorFollowsTheSetting)
{
    // The comma changes both directions: results use it for decimals and switch the group
    // separator to a point, and the text "0,25" is read as a quarter.
    check(
        {
            {"comma decimals, point groups", u"FormatNumber", {num(1234.5)}, u"1.234,50"},
            {"currency", u"FormatCurrency", {num(-0.5)}, u"($0,50)"},
            {"a text read with the comma", u"FormatPercent", {text(u"0,25"), integer(0)}, u"25%"},
        },
        u',');
}

TEST(FormatFunctions, FormatDateTime)
{
    const Value when = Value::date(*parseDateText(u"1/2/2003 10:30:15 PM"));
    // Serial 37623 is January 2, 2003, the same day as when. A whole serial has no time part, so
    // it stands for midnight.
    const Value midnight = Value::date(37623);
    // Day 0 is December 30, 1899. For serials below zero the fraction is still a time of day, so
    // -1.25 belongs to day -1, December 29, and not to the day before it. Formats run from 0 to 4,
    // and the numbers on either side give error 5.
    check({
        {"general is CStr", u"FormatDateTime", {when}, u"1/2/2003 10:30:15 PM"},
        {"general of a time alone", u"FormatDateTime", {Value::date(0.25), integer(0)},
            u"6:00:00 AM"},
        {"long date", u"FormatDateTime", {when, integer(1)}, u"Thursday, January 02, 2003"},
        {"short date", u"FormatDateTime", {when, integer(2)}, u"1/2/2003"},
        {"long time", u"FormatDateTime", {when, integer(3)}, u"10:30:15 PM"},
        {"long time at midnight", u"FormatDateTime", {midnight, integer(3)}, u"12:00:00 AM"},
        {"short time is 24-hour", u"FormatDateTime", {when, integer(4)}, u"22:30"},
        {"short time at midnight", u"FormatDateTime", {midnight, integer(4)}, u"00:00"},
        {"short date of day 0", u"FormatDateTime", {Value::date(0.5), integer(2)}, u"12/30/1899"},
        {"long date before 1899", u"FormatDateTime", {Value::date(-1.25), integer(1)},
            u"Friday, December 29, 1899"},
        {"a date text", u"FormatDateTime", {text(u"2003-01-02"), integer(1)},
            u"Thursday, January 02, 2003"},
        {"a number is a serial", u"FormatDateTime", {Value::longValue(37623), integer(2)},
            u"1/2/2003"},
        {"format 5", u"FormatDateTime", {when, integer(5)}, u"", 5},
        {"format -1", u"FormatDateTime", {when, integer(-1)}, u"", 5},
        {"Null date", u"FormatDateTime", {Value::null()}, u"", 13},
        {"a text that is no date", u"FormatDateTime", {text(u"")}, u"", 13},
        {"Null format", u"FormatDateTime", {when, Value::null()}, u"", 94},
    });
}

TEST(FormatFunctions, LongResultsAreChargedFirst)
{
    TestContext ctx;
    ctx.setBudget(1000);
    // Two billion places would need a text far beyond the budget of 1000, so the call must be
    // refused with error 14.
    auto got = call(ctx, u"FormatNumber", {num(1), Value::longValue(2000000000)});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().number, 14);
    // Set again so that the second call starts from a known budget, whatever the refused call
    // left.
    ctx.setBudget(1000);
    got = call(ctx, u"FormatNumber", {num(1e300), integer(0)});
    ASSERT_TRUE(got.ok()) << got.error().number;
    // 1e300 has 301 digits, and a separator after every third digit from the right adds (301 - 1)
    // / 3 = 100 characters.
    EXPECT_EQ(got.value().asString().size(), 301u + 100u);
}

TEST(FormatFunctions, ALongResultStopsAtACancel)
{
    // 1 << 20 is 1,048,576 places, long enough for a cancel to arrive while the text is being
    // built.
    constexpr int32_t kPlaces = 1 << 20;
    const std::vector<script::test::CallRow> rows = {
        {"FormatNumber", u"FormatNumber", {num(-1.5), Value::longValue(kPlaces)}, ""},
        {"FormatPercent", u"FormatPercent", {num(0.25), Value::longValue(kPlaces)}, ""},
    };
    script::test::checkCancelledHalfway(formatBuiltins(), rows, kPlaces);
}
