// A Context for calling built-in tables directly, and a one-line rendering of results to compare.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/ScriptEngine.h"
#include "base/engine/Value.h"
#include "base/engine/builtins/Builtins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace script::test {

class TestContext : public Context {
public:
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

// Calls `name` from `table` as the engine would, after its argument-count check.
inline Result<Value> call(Context& ctx, std::span<const Builtin> table, std::u16string_view name,
    const std::vector<Value>& args)
{
    for (const Builtin& b : table) {
        if (b.name == name) {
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

inline std::string number(double x)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// "Integer 5", "String \"ab\"", "Array (String \"a\", Long 2)": subtype and value at once.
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
    case Type::Single: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", double(v.asSingle()));
        return std::string("Single ") + buffer;
    }
    case Type::Double: return "Double " + number(v.asDouble());
    case Type::Currency: return "Currency " + std::to_string(v.asCurrencyUnits()) + "/10000";
    case Type::Date: return "Date " + number(v.asDate());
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

inline void checkRows(std::span<const Builtin> table, std::span<const CallRow> rows)
{
    for (const CallRow& row : rows) {
        TestContext ctx;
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

// One expression through a fresh engine instance, as the application evaluates it.
struct EvalRow {
    const char* name;
    std::u16string_view expression;
    std::string expected;
};

inline void checkEvaluations(std::span<const EvalRow> rows)
{
    for (const EvalRow& row : rows) {
        auto engine = defaultEngineFactory()();
        ASSERT_TRUE(engine.ok());
        ASSERT_FALSE(engine.value()->setLanguage(u"VBScript").has_value());
        EXPECT_EQ(describe(engine.value()->eval(row.expression).result), row.expected) << row.name;
    }
}

} // namespace script::test
