// The one registration of every family of built-ins, and the engines that look names up in it.
#include "base/engine/ScriptEngine.h"
#include "base/engine/builtins/Builtins.h"

#include "base/engine/Coerce.h"

namespace script {

namespace {

template <class T>
Status accepted(const Result<T>& converted)
{
    if (!converted)
        return converted.error();
    return {};
}

} // namespace

Status acceptsArray(const Context&, const Value& v)
{
    if (!v.is(Type::Array))
        return raise(ErrorCode::TypeMismatch);
    return {};
}

Status acceptsBoolean(const Context& ctx, const Value& v) { return accepted(toBoolean(ctx, v)); }
Status acceptsDate(const Context& ctx, const Value& v) { return accepted(toDateSerial(ctx, v)); }
Status acceptsInteger(const Context& ctx, const Value& v) { return accepted(toInteger(ctx, v)); }

Status acceptsText(const Context& ctx, const Value& v)
{
    return v.is(Type::String) ? Status() : accepted(toText(ctx, v));
}

void registerBuiltins(NameTable& names)
{
    for (auto family : {conversionBuiltins(), mathBuiltins(), stringBuiltins(),
             inspectionBuiltins(), dateBuiltins(), formatBuiltins(), engineBuiltins()})
        names.addFunctions(family);
    registerConstants(names);
    names.seal();
}

EngineFactory defaultEngineFactory(EngineSettings settings)
{
    static const NameTable names = [] {
        NameTable table;
        registerBuiltins(table);
        return table;
    }();
    return engineFactory(names, settings);
}

} // namespace script
