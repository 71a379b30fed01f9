// The conversion family: CBool CByte CCur CDate CDbl CInt CLng CSng CStr.
#include "base/engine/builtins/Builtins.h"

#include "base/engine/Coerce.h"

namespace script {

namespace {

template <class T, class Make>
Result<Value> wrap(Result<T> r, Make make)
{
    if (!r)
        return r.error();
    return make(std::move(r).value());
}

Result<Value> cBool(Context& ctx, std::span<const Value> a)
{
    return wrap(toBoolean(ctx, a[0]), [](bool b) { return Value::boolean(b); });
}

Result<Value> cByte(Context& ctx, std::span<const Value> a)
{
    return wrap(toByte(ctx, a[0]), [](uint8_t b) { return Value::byte(b); });
}

Result<Value> cCur(Context& ctx, std::span<const Value> a)
{
    return wrap(toCurrencyUnits(ctx, a[0]), [](int64_t u) { return Value::currency(u); });
}

Result<Value> cDate(Context& ctx, std::span<const Value> a)
{
    return wrap(toDateSerial(ctx, a[0]), [](double d) { return Value::date(d); });
}

Result<Value> cDbl(Context& ctx, std::span<const Value> a)
{
    return wrap(toDouble(ctx, a[0]), [](double d) { return Value::doubleValue(d); });
}

Result<Value> cInt(Context& ctx, std::span<const Value> a)
{
    return wrap(toInteger(ctx, a[0]), [](int16_t n) { return Value::integer(n); });
}

Result<Value> cLng(Context& ctx, std::span<const Value> a)
{
    return wrap(toLong(ctx, a[0]), [](int32_t n) { return Value::longValue(n); });
}

Result<Value> cSng(Context& ctx, std::span<const Value> a)
{
    return wrap(toSingle(ctx, a[0]), [](float f) { return Value::single(f); });
}

Result<Value> cStr(Context& ctx, std::span<const Value> a)
{
    if (a[0].is(Type::String))
        return a[0];
    return wrap(toText(ctx, a[0]), [](std::u16string s) { return Value::string(std::move(s)); });
}

constexpr Builtin kTable[] = {
    {u"CBool", 1, 1, cBool, {{{0, ArgKind::NotNull}}}},
    {u"CByte", 1, 1, cByte, {{{0, ArgKind::NotNull}}}},
    {u"CCur", 1, 1, cCur, {{{0, ArgKind::NotNull}}}},
    {u"CDate", 1, 1, cDate, {{{0, ArgKind::NotNull}}}},
    {u"CDbl", 1, 1, cDbl, {{{0, ArgKind::NotNull}}}},
    {u"CInt", 1, 1, cInt, {{{0, ArgKind::NotNull}}}},
    {u"CLng", 1, 1, cLng, {{{0, ArgKind::NotNull}}}},
    {u"CSng", 1, 1, cSng, {{{0, ArgKind::NotNull}}}},
    {u"CStr", 1, 1, cStr, {{{0, ArgKind::NotNull}}}},
};

} // namespace

std::span<const Builtin> conversionBuiltins() { return kTable; }

} // namespace script
