// Built-in functions: the inspection family (IsNumeric, TypeName, VarType, UBound ...).
#include "base/engine/Coerce.h"
#include "base/engine/Dates.h"
#include "base/engine/Error.h"
#include "base/engine/builtins/Builtins.h"

namespace script {
namespace {

using Args = std::span<const Value>;

// These four look only at the type tag and convert nothing, so they answer for Null and Empty too
// instead of raising an error.
Result<Value> isArrayFn(Context&, Args args) { return Value::boolean(args[0].is(Type::Array)); }
Result<Value> isEmptyFn(Context&, Args args) { return Value::boolean(args[0].is(Type::Empty)); }
Result<Value> isNullFn(Context&, Args args) { return Value::boolean(args[0].is(Type::Null)); }
Result<Value> isObjectFn(Context&, Args args) { return Value::boolean(args[0].is(Type::Object)); }

// Only a Date or a text that parses as one counts. A plain number gives False.
Result<Value> isDateFn(Context&, Args args)
{
    const Value& v = args[0];
    if (v.is(Type::Date))
        return Value::boolean(true);
    return Value::boolean(v.is(Type::String) && parseDateText(v.asString()).has_value());
}

// A Date is not numeric here, though it converts to a number; Empty is.
Result<Value> isNumericFn(Context& ctx, Args args)
{
    const Value& v = args[0];
    switch (v.type()) {
    case Type::Empty:
    case Type::Boolean:
    case Type::Byte:
    case Type::Integer:
    case Type::Long:
    case Type::Single:
    case Type::Double:
    case Type::Currency: return Value::boolean(true);
    case Type::String:
        // The answer for a text depends on the decimal separator in the context's settings.
        return Value::boolean(
            parseNumber(v.asString(), ctx.settings().decimalSeparator).has_value());
    default: return Value::boolean(false);
    }
}

Result<Value> typeNameFn(Context&, Args args)
{
    return Value::string(std::u16string(typeName(args[0].type())));
}

// The script sees the enum's own value, so renumbering Type would change the results of VarType.
Result<Value> varTypeFn(Context&, Args args) { return Value::integer(int16_t(args[0].type())); }

// Every array here is one-dimensional and zero-based, so only dimension 1 exists.
template <bool Upper>
Result<Value> boundFn(Context&, Args args)
{
    return Value::longValue(Upper ? int32_t(args[0].asArray().size()) - 1 : 0);
}

// Arrays have one dimension: any other is out of range.
Status acceptsDimension(const Context& ctx, const Value& v)
{
    auto dimension = toLong(ctx, v);
    if (!dimension)
        return dimension.error();
    if (dimension.value() != 1)
        return raise(ErrorCode::SubscriptOutOfRange);
    return {};
}

using enum ArgKind;

// Null is no array either: a type mismatch, as for any other value.
constexpr ArgChecks kBoundChecks = {{{0, NullMismatch}, {0, Accepted, 0, 255, acceptsArray},
    {1, Accepted, 0, 255, acceptsDimension}}};

constexpr Builtin kInspectionBuiltins[] = {
    {u"IsArray", 1, 1, isArrayFn},
    {u"IsDate", 1, 1, isDateFn},
    {u"IsEmpty", 1, 1, isEmptyFn},
    {u"IsNull", 1, 1, isNullFn},
    {u"IsNumeric", 1, 1, isNumericFn},
    {u"IsObject", 1, 1, isObjectFn},
    {u"LBound", 1, 2, boundFn<false>, kBoundChecks},
    {u"TypeName", 1, 1, typeNameFn},
    {u"UBound", 1, 2, boundFn<true>, kBoundChecks},
    {u"VarType", 1, 1, varTypeFn},
};

} // namespace

std::span<const Builtin> inspectionBuiltins() { return kInspectionBuiltins; }

} // namespace script
