// The engine's test harness: a Context for calling built-in tables directly, engines for whole
// expressions, and a one-line rendering of a result, made here without the engine's own
// formatting, so that tables can state their answers as literals.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/ScriptEngine.h"
#include "base/engine/Value.h"
#include "base/engine/builtins/Builtins.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace script::test {

class TestContext : public Context {
public:
    explicit TestContext(EngineSettings settings = {}) : m_settings(settings) {}

    const EngineSettings& settings() const override { return m_settings; }
    bool charge(uint64_t units) override
    {
        if (units > m_budget) {
            m_budget = 0;
            return false;
        }
        m_budget -= units;
        return true;
    }
    void markNondeterministic() override { m_nondeterministic = true; }

    void setBudget(uint64_t units) { m_budget = units; }
    void setDecimalSeparator(char16_t c) { m_settings.decimalSeparator = c; }
    bool nondeterministic() const { return m_nondeterministic; }

private:
    EngineSettings m_settings;
    uint64_t m_budget = 1u << 20;
    bool m_nondeterministic = false;
};

// Says no to every charge from the `stopAt`-th look on (a charge of nothing, which long loops in a
// built-in call make to see whether the evaluation may go on), as the engine does once another
// thread has set its cancel flag.
class CancellingContext : public TestContext {
public:
    explicit CancellingContext(uint64_t stopAt = UINT64_MAX) : m_stopAt(stopAt)
    {
        setBudget(uint64_t(1) << 40);
    }
    bool charge(uint64_t units) override
    {
        if (units == 0 && ++m_looks >= m_stopAt)
            m_cancelled = true;
        return !m_cancelled && TestContext::charge(units);
    }
    uint64_t looks() const { return m_looks; }

private:
    uint64_t m_stopAt;
    uint64_t m_looks = 0;
    bool m_cancelled = false;
};

inline Value str(std::u16string s) { return Value::string(std::move(s)); }
inline Value integer(int16_t n) { return Value::integer(n); }
inline Value lng(int32_t n) { return Value::longValue(n); }
inline Value dbl(double x) { return Value::doubleValue(x); }
inline Value sng(float x) { return Value::single(x); }
inline Value cur(int64_t units) { return Value::currency(units); }
inline Value date(double serial) { return Value::date(serial); }
inline Value boolean(bool b) { return Value::boolean(b); }
inline Value byteValue(uint8_t n) { return Value::byte(n); }
inline Value null() { return Value::null(); }
inline Value empty() { return Value::empty(); }
inline Value missing() { return Value::missing(); }
inline Value arrayOf(std::initializer_list<Value> items) { return Value::array(Array(items)); }

// ASCII only; anything else becomes '?'.
inline std::string narrow(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

inline bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    }
    return true;
}

// Calls `name` from `table` as the engine would, after its argument-count check.
inline Result<Value> call(Context& ctx, std::span<const Builtin> table, std::u16string_view name,
    const std::vector<Value>& args)
{
    for (const Builtin& b : table) {
        if (sameName(b.name, name)) {
            if (args.size() < b.minArgs || args.size() > b.maxArgs)
                throw std::logic_error("argument count outside the table's range");
            return callBuiltin(b, ctx, args);
        }
    }
    throw std::logic_error("no such built-in");
}

inline std::string quoted(const std::u16string& s)
{
    std::string out = "\"";
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
            out += buffer;
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same number.
template <class Real>
std::string shortest(Real x)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return std::string(buffer, end);
}

// Units of 1/10000 as a decimal: 12345 is "1.2345", -5000 is "-0.5".
inline std::string currencyText(int64_t units)
{
    const bool negative = units < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? out : out + "." + fraction;
}

// A date serial (days since 1899-12-30; for a negative serial the fraction still counts forward
// from that day's midnight) as "YYYY-MM-DD", with " hh:mm:ss" when the time is not midnight.
inline std::string dateText(double serial)
{
    int64_t days = int64_t(std::trunc(serial));
    int64_t ms = std::llround(std::fabs(serial - double(days)) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    // Days to a civil date, counted from 0000-03-01 in 400-year eras.
    const int64_t z = days - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2);
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", (long long)year,
        (long long)month, (long long)day);
    if (ms != 0) {
        const int64_t s = ms / 1000;
        n += std::snprintf(buffer + n, sizeof buffer - size_t(n), " %02lld:%02lld:%02lld",
            (long long)(s / 3600), (long long)(s / 60 % 60), (long long)(s % 60));
        if (ms % 1000 != 0)
            std::snprintf(buffer + n, sizeof buffer - size_t(n), ".%03lld", (long long)(ms % 1000));
    }
    return buffer;
}

// "Integer 5", "String \"ab\"", "Currency 1.25", "Date 2003-01-02 10:30:15",
// "Array (String \"a\", Long 2)": subtype and value at once.
inline std::string describe(const Value& v)
{
    switch (v.type()) {
    case Type::Empty: return "Empty";
    case Type::Null: return "Null";
    case Type::Object: return "Nothing";
    case Type::Error: return "Missing";
    case Type::Boolean: return v.asBoolean() ? "Boolean True" : "Boolean False";
    case Type::Byte: return "Byte " + std::to_string(v.asByte());
    case Type::Integer: return "Integer " + std::to_string(v.asInteger());
    case Type::Long: return "Long " + std::to_string(v.asLong());
    case Type::Single: return "Single " + shortest(v.asSingle());
    case Type::Double: return "Double " + shortest(v.asDouble());
    case Type::Currency: return "Currency " + currencyText(v.asCurrencyUnits());
    case Type::Date: return "Date " + dateText(v.asDate());
    case Type::String: return "String " + quoted(v.asString());
    case Type::Array: {
        std::string out = "Array (";
        const char* separator = "";
        for (const Value& item : v.asArray()) {
            out += separator + describe(item);
            separator = ", ";
        }
        return out + ")";
    }
    }
    return "?";
}

inline std::string describe(const Result<Value>& r)
{
    return r ? describe(r.value()) : "Error " + std::to_string(r.error().number);
}

// One call and the rendering it must give.
struct CallRow {
    const char* name;
    std::u16string_view function;
    std::vector<Value> args;
    std::string expected;
};

inline void checkCalls(
    std::span<const Builtin> table, std::span<const CallRow> rows, EngineSettings settings = {})
{
    for (const CallRow& row : rows) {
        TestContext ctx(settings);
        EXPECT_EQ(describe(call(ctx, table, row.function, row.args)), row.expected) << row.name;
    }
}

// Calls over a text of `length` characters that, undisturbed, succeed: each must look whether it
// may go on at least once per 128 Ki characters, and a cancel seen half-way must end it at that
// look with the cancel's error.
inline void checkCancelledHalfway(
    std::span<const Builtin> table, std::span<const CallRow> rows, uint64_t length)
{
    for (const CallRow& row : rows) {
        CancellingContext undisturbed;
        const auto whole = call(undisturbed, table, row.function, row.args);
        EXPECT_TRUE(whole.ok()) << row.name << ": " << describe(whole);
        EXPECT_GE(undisturbed.looks(), length / (128 << 10)) << row.name;
        const uint64_t halfway = undisturbed.looks() / 2 + 1;
        CancellingContext cancelled(halfway);
        EXPECT_EQ(describe(call(cancelled, table, row.function, row.args)), "Error 14") << row.name;
        EXPECT_EQ(cancelled.looks(), halfway) << row.name << ": went on after the cancel";
    }
}

inline std::unique_ptr<Engine> makeEngine(EngineSettings settings = {})
{
    auto made = defaultEngineFactory(settings)();
    EXPECT_TRUE(made.ok());
    auto engine = std::move(made).value();
    EXPECT_FALSE(engine->setLanguage(u"VBScript").has_value());
    return engine;
}

inline std::string evaluate(Engine& engine, std::u16string_view expression)
{
    return describe(engine.eval(expression).result);
}

// One expression through the engine, as the application evaluates it.
struct EvalRow {
    const char* name;
    std::u16string_view expression;
    std::string expected;
};

// Every row on one engine instance, so rows also exercise the reuse of an instance.
inline void checkEvaluations(std::span<const EvalRow> rows, EngineSettings settings = {})
{
    auto engine = makeEngine(settings);
    for (const EvalRow& row : rows)
        EXPECT_EQ(evaluate(*engine, row.expression), row.expected) << row.name;
}

} // namespace script::test
