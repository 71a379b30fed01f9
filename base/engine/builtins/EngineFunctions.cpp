// The engine family: Eval, Array, ScriptEngine and its versions, RGB, and the calls the
// restricted mode refuses.
#include "base/engine/builtins/Builtins.h"

#include "base/engine/Coerce.h"
#include "base/engine/Error.h"

namespace script {

namespace {

Result<Value> evalFn(Context& ctx, std::span<const Value> a)
{
    auto text = toText(ctx, a[0]);
    if (!text)
        return text.error();
    return ctx.evaluateNested(text.value());
}

Result<Value> arrayFn(Context& ctx, std::span<const Value> a)
{
    if (!ctx.spend(a.size()))
        return raise(ErrorCode::OutOfMemory);
    Array items;
    items.reserve(a.size());
    for (const Value& v : a) {
        if (v.is(Type::Error))
            return raise(ErrorCode::ArgumentNotOptional, u"Array");
        items.push_back(v);
    }
    return Value::array(std::move(items));
}

Result<Value> scriptEngine(Context&, std::span<const Value>) { return Value::string(u"VBScript"); }
Result<Value> majorVersion(Context&, std::span<const Value>) { return Value::longValue(5); }
Result<Value> minorVersion(Context&, std::span<const Value>) { return Value::longValue(8); }
Result<Value> buildVersion(Context&, std::span<const Value>) { return Value::longValue(16384); }

Result<Value> rgb(Context& ctx, std::span<const Value> a)
{
    int32_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const int32_t n = checkedWhole(ctx, a, i, 0);
        // Components above 255 count as 255.
        parts[i] = n > 255 ? 255 : n;
    }
    return Value::longValue(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

// Objects are never created: the class name appears in the error as the language shows it.
Result<Value> createObject(Context&, std::span<const Value> a)
{
    std::u16string name;
    if (!a.empty() && a[0].is(Type::String))
        name = a[0].asString();
    return raise(ErrorCode::CannotCreateObject, name);
}

// Running code, reaching files or showing a window is never allowed in an evaluation; we
// answer them all with "Permission denied", the language's refusal of a forbidden action.
Result<Value> refused(Context&, std::span<const Value>)
{
    return raise(ErrorCode::PermissionDenied);
}

// A colour component: a whole number from 0; the error names the function.
Status acceptsComponent(const Context& ctx, const Value& v)
{
    auto n = toLong(ctx, v);
    if (!n)
        return n.error();
    if (n.value() < 0)
        return raise(ErrorCode::InvalidCall, u"RGB");
    return {};
}

constexpr Builtin kTable[] = {
    {u"Eval", 1, 1, evalFn, {{{0, ArgKind::NullIsNull}}}},
    {u"Array", 0, kUnlimitedArgs, arrayFn},
    {u"ScriptEngine", 0, 0, scriptEngine},
    {u"ScriptEngineMajorVersion", 0, 0, majorVersion},
    {u"ScriptEngineMinorVersion", 0, 0, minorVersion},
    {u"ScriptEngineBuildVersion", 0, 0, buildVersion},
    {u"RGB", 3, 3, rgb,
        {{{0, ArgKind::Accepted, 0, 255, acceptsComponent},
            {1, ArgKind::Accepted, 0, 255, acceptsComponent},
            {2, ArgKind::Accepted, 0, 255, acceptsComponent}}}},
    {u"CreateObject", 1, 2, createObject},
    {u"GetObject", 0, 2, createObject},
    {u"Execute", 1, 1, refused},
    {u"ExecuteGlobal", 1, 1, refused},
    {u"GetRef", 1, 1, refused},
    {u"LoadPicture", 1, 1, refused},
    {u"MsgBox", 1, 5, refused},
    {u"InputBox", 1, 7, refused},
};

} // namespace

std::span<const Builtin> engineBuiltins() { return kTable; }

} // namespace script
