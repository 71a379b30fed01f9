// Evaluates through the real engine and renders the answer as "Type value" or "Error number".
#pragma once

#include "base/engine/Coerce.h"
#include "base/engine/ScriptEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace evalsupport {

inline std::string narrow(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

inline std::string render(
    const script::Result<script::Value>& r, script::EngineSettings settings = {})
{
    if (!r)
        return "Error " + std::to_string(r.error().number);
    const script::Value& v = r.value();
    std::string out = narrow(script::typeName(v.type()));
    if (v.is(script::Type::Empty) || v.is(script::Type::Null) || v.is(script::Type::Array) ||
        v.is(script::Type::Object))
        return out;
    script::PlainContext ctx(settings);
    return out + " " + narrow(script::toText(ctx, v).value());
}

inline std::unique_ptr<script::Engine> makeEngine(script::EngineSettings settings = {})
{
    auto made = script::defaultEngineFactory(settings)();
    EXPECT_TRUE(made.ok());
    auto engine = std::move(made).value();
    EXPECT_FALSE(engine->setLanguage(u"VBScript").has_value());
    return engine;
}

struct Row {
    const char* name;
    std::u16string_view expression;
    const char* want; // "Type value" or "Error number"
};

// Checks every row on one engine instance, so rows also exercise the reuse of an instance.
template <size_t N>
void checkRows(const Row (&rows)[N], script::EngineSettings settings = {})
{
    auto engine = makeEngine(settings);
    for (const Row& row : rows)
        EXPECT_EQ(render(engine->eval(row.expression).result, settings), row.want) << row.name;
}

} // namespace evalsupport
