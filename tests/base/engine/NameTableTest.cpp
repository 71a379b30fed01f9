// The engine over a name table of its caller's: linked without the built-in families, it calls
// and reads only what the table holds, with the row's argument checks.
#include "base/engine/NameTable.h"
#include "base/engine/Coerce.h"
#include "base/engine/ScriptEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace script;

// Its row in kFamily guards it: exactly one argument is required, so args[0] exists, and NotNull
// turns Null away before the call. An error from toLong is passed on as the function's own.
Result<Value> twice(Context& ctx, std::span<const Value> args)
{
    const auto n = toLong(ctx, args[0]);
    if (!n)
        return n.error();
    return Value::longValue(2 * n.value());
}

// The last argument of checkedWhole stands in for an omitted one, so TwiceFromOne() gives 2 * 21 =
// 42. The body needs no error path for 0, because the row's Start check has already refused it
// with error 5.
Result<Value> checkedTwice(Context& ctx, std::span<const Value> args)
{
    return Value::longValue(2 * checkedWhole(ctx, args, 0, 21));
}

constexpr Builtin kFamily[] = {
    {u"Twice", 1, 1, twice, {{{0, ArgKind::NotNull}}}},
    {u"TwiceFromOne", 0, 1, checkedTwice, {{{0, ArgKind::Start}}}},
};

// A success of another subtype renders as "not a Long", so a row fails on a wrong subtype as well
// as on a wrong number.
std::string outcome(Engine& engine, std::u16string_view text)
{
    const auto r = engine.eval(text).result;
    if (!r)
        return "Error " + std::to_string(r.error().number);
    return r.value().is(Type::Long) ? "Long " + std::to_string(r.value().asLong()) : "not a Long";
}

TEST(NameTable, TheEngineCallsAndReadsOnlyWhatItsTableHolds)
{
    NameTable names;
    names.addFunctions(kFamily);
    names.addConstant(u"vbAnswer", Value::longValue(21));
    names.seal();
    auto made = engineFactory(names)();
    ASSERT_TRUE(made.ok());
    Engine& engine = *made.value();
    ASSERT_FALSE(engine.setLanguage(u"VBScript").has_value());

    // With no vbCrLf in the table, the name reads as an undeclared variable: Empty converts to 0,
    // which doubles to Long 0. Len has no such fallback and ends in error 13, a type mismatch.
    const struct {
        const char* name;
        std::u16string_view text;
        const char* expected;
    } rows[] = {
        {"a function of the table, in any case", u"TWICE(4)", "Long 8"},
        {"a constant of the table", u"Twice(vbAnswer)", "Long 42"},
        {"the row's Null check before the body", u"Twice(Null)", "Error 94"},
        {"the row's range check", u"TwiceFromOne(0)", "Error 5"},
        {"the body reads the checked number", u"TwiceFromOne(3)", "Long 6"},
        {"an omitted argument takes the body's default", u"TwiceFromOne()", "Long 42"},
        {"a built-in of the language is not in this table", u"Len(\"ab\")", "Error 13"},
        {"nor is its constant: an undeclared name is Empty", u"Twice(vbCrLf)", "Long 0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(engine, row.text), row.expected) << row.name;
}

} // namespace
