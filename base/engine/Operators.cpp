// The language's operators: arithmetic with subtype promotion, concatenation, comparison, logic.
#include "base/engine/Operators.h"

#include "base/engine/Coerce.h"

#include <cmath>
#include <limits>
#include <string>

namespace script {

namespace {

// Numeric kinds in order of precision, as the language promotes them.
enum class Kind : uint8_t { Byte, Integer, Long, Single, Double, Currency, Date };

// The kind tells which field holds the number, and the other stays 0: Currency 1.5 is i = 15000,
// Date serial 1.5 is d = 1.5. Read through asDouble unless the kind has been checked.
struct Num {
    Kind kind;
    int64_t i = 0; // Byte, Integer, Long; Currency units
    double d = 0;  // Single, Double, Date
};

// An operand of + - * / as a number; strings are read as Double.
Status toNum(const Context& ctx, const Value& v, Num& n)
{
    // Null falls to the default here and would be a Type mismatch, so the callers deal with Null
    // before they convert.
    switch (v.type()) {
    case Type::Empty: n = {Kind::Integer, 0, 0}; return {};
    case Type::Boolean: n = {Kind::Integer, v.asBoolean() ? -1 : 0, 0}; return {};
    case Type::Byte: n = {Kind::Byte, v.asByte(), 0}; return {};
    case Type::Integer: n = {Kind::Integer, v.asInteger(), 0}; return {};
    case Type::Long: n = {Kind::Long, v.asLong(), 0}; return {};
    case Type::Single: n = {Kind::Single, 0, double(v.asSingle())}; return {};
    case Type::Double: n = {Kind::Double, 0, v.asDouble()}; return {};
    // Kept as whole units, so that sums and products of Currency stay exact instead of passing
    // through a Double.
    case Type::Currency: n = {Kind::Currency, v.asCurrencyUnits(), 0}; return {};
    case Type::Date: n = {Kind::Date, 0, v.asDate()}; return {};
    case Type::String: {
        auto d = toDouble(ctx, v);
        if (!d)
            return d.error();
        n = {Kind::Double, 0, d.value()};
        return {};
    }
    case Type::Object: return raise(ErrorCode::ObjectNotSet);
    default: return raise(ErrorCode::TypeMismatch);
    }
}

// Null in either operand makes the result Null; true when `a` now holds it.
bool propagateNull(Value& a, const Value& b)
{
    if (!a.is(Type::Null) && !b.is(Type::Null))
        return false;
    // The result goes in `a` even when only `b` was Null, because every operator leaves its answer
    // there.
    a = Value::null();
    return true;
}

// Both operands of an arithmetic operator, the left one first. This and the store helpers run on
// every operation that misses the evaluator's integer fast path: inlined, their Status is free.
[[gnu::always_inline]] inline Status toNums(
    const Context& ctx, const Value& a, const Value& b, Num& x, Num& y)
{
    // The left operand is converted first, so when both would fail the error is the left one's.
    if (Status s = toNum(ctx, a, x); !s)
        return s;
    return toNum(ctx, b, y);
}

// Brings any kind to one scale: Currency units 15000 become 1.5, a Date gives its serial. Currency
// beyond 2^53 units may lose its last digits here, which is why exact Currency work avoids this
// route.
double asDouble(const Num& n)
{
    switch (n.kind) {
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long: return double(n.i);
    case Kind::Currency: return double(n.i) / 10000.0;
    default: return n.d;
    }
}

bool isIntegral(Kind k) { return k == Kind::Byte || k == Kind::Integer || k == Kind::Long; }

// An integer result in the narrowest subtype at or above `kind` that holds it.
[[gnu::always_inline]] inline Status storeInteger(
    Value& out, Kind kind, int64_t r, bool overflowToDouble)
{
    // A Byte result must start from Byte operands: Bytes 200 + 100 give 300, which moves on to
    // Integer, and Bytes 5 - 10 give Integer -5.
    if (kind == Kind::Byte && r >= 0 && r <= 255) {
        out = Value::byte(uint8_t(r));
        return {};
    }
    // Relies on Byte and Integer coming first in Kind. A Long operand skips this step, so Long 1 +
    // 1 stays Long 2, while Integers 30000 + 30000 pass on to Long 60000.
    if (kind <= Kind::Integer && r >= -32768 && r <= 32767) {
        out = Value::integer(int16_t(r));
        return {};
    }
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()) {
        out = Value::longValue(int32_t(r));
        return {};
    }
    if (!overflowToDouble)
        return raise(ErrorCode::Overflow);
    out = Value::doubleValue(double(r));
    return {};
}

[[gnu::always_inline]] inline Status storeDouble(Value& out, double r)
{
    // NaN must be tested before the finite check, which it would also fail: a result with no real
    // value is an invalid call, and only an infinite one is Overflow.
    if (std::isnan(r))
        return raise(ErrorCode::InvalidCall);
    if (!std::isfinite(r))
        return raise(ErrorCode::Overflow);
    out = Value::doubleValue(r);
    return {};
}

// A Single result; one that leaves the Single range becomes a Double.
Status storeSingle(Value& out, double r)
{
    // The range is tested while the value is still a Double, since narrowing one that no Single
    // can hold is undefined. NaN and infinity fail the test too and get their errors from
    // storeDouble.
    if (std::isfinite(r) && std::fabs(r) <= double(std::numeric_limits<float>::max())) {
        out = Value::single(float(r));
        return {};
    }
    return storeDouble(out, r);
}

Status storeDate(Value& out, double serial)
{
    // Unlike an integer or a Single, a Date has no wider subtype to grow into, so a serial out of
    // range is an error.
    if (!isValidDateSerial(serial))
        return raise(ErrorCode::Overflow);
    out = Value::date(serial);
    return {};
}

Status toCurrency(const Num& n, int64_t& units)
{
    if (n.kind == Kind::Currency) {
        units = n.i;
        return {};
    }
    if (isIntegral(n.kind)) {
        // Cannot overflow: integral operands are at most 32 bits wide, so the product stays near
        // 2.1e13 at most.
        units = n.i * 10000;
        return {};
    }
    auto r = doubleToCurrencyUnits(n.d);
    if (!r)
        return r.error();
    units = r.value();
    return {};
}

// Runs + - and * by narrowing down the cases: Null, then the text and Empty rules of +, then
// Dates, then integer, Currency and floating results. The order matters, as each step assumes that
// the earlier ones have taken their operands away. Operands are copied into x and y, so writing
// `a` at the end is harmless.
Status arithmetic(BinaryOp op, Context& ctx, Value& a, const Value& b)
{
    if (a.is(Type::Null) || b.is(Type::Null)) {
        // An Array beside a Null is still a Type mismatch, so this test has to come before Null
        // becomes the answer.
        if (a.is(Type::Array) || b.is(Type::Array))
            return raise(ErrorCode::TypeMismatch);
        a = Value::null();
        return {};
    }
    if (op == BinaryOp::Add) {
        // Only two texts are joined: "2" + "3" is "23", while "2" + 3 goes on to toNum and gives
        // Double 5.
        if (a.is(Type::String) && b.is(Type::String)) {
            // The combined length is charged before the text is built, so a spent budget stops the
            // work before memory is taken for it.
            if (!ctx.spend(a.asString().size() + b.asString().size()))
                return raise(ErrorCode::OutOfStringSpace);
            std::u16string s;
            s.reserve(a.asString().size() + b.asString().size());
            s += a.asString();
            s += b.asString();
            a = Value::string(std::move(s));
            return {};
        }
        // One Empty operand leaves the other unchanged, but for a Boolean, which becomes an Integer.
        auto keeps = [](const Value& v) {
            // Arrays, Objects and Errors are kept out so that toNums raises their error. Two Empty
            // operands also go on to toNums and give Integer 0; True + Empty gives Integer -1.
            return !v.is(Type::Empty) && !v.is(Type::Array) && !v.is(Type::Object) &&
                !v.is(Type::Error) && !v.is(Type::Boolean);
        };
        if (a.is(Type::Empty) && keeps(b)) {
            a = b;
            return {};
        }
        if (b.is(Type::Empty) && keeps(a))
            return {};
    }
    Num x, y;
    if (Status s = toNums(ctx, a, b, x, y); !s)
        return s;

    // Dates must be settled before the promotion below: Date is the highest Kind, and no branch
    // after this one stores a Date.
    if (x.kind == Kind::Date || y.kind == Kind::Date) {
        double r;
        switch (op) {
        case BinaryOp::Add: return storeDate(a, asDouble(x) + asDouble(y));
        case BinaryOp::Sub:
            r = asDouble(x) - asDouble(y);
            // The distance between two Dates is a plain number of days: serials 100 and 98 give
            // Double 2. With one Date the result is a Date again.
            if (x.kind == Kind::Date && y.kind == Kind::Date)
                return storeDouble(a, r);
            return storeDate(a, r);
        default:
            // Multiplication treats a Date as its serial.
            if (x.kind == Kind::Date)
                x = {Kind::Double, 0, x.d};
            if (y.kind == Kind::Date)
                y = {Kind::Double, 0, y.d};
            break;
        }
    }

    // The enum's order is the promotion rule, so reordering Kind changes results: Currency stands
    // above Double, and Currency + Double is therefore Currency.
    Kind k = std::max(x.kind, y.kind);
    // The one pair that the order gets wrong: a Single has 24 bits of precision and cannot hold
    // every Long (16777217, for one), so the two meet in Double.
    if ((x.kind == Kind::Single && y.kind == Kind::Long) ||
        (x.kind == Kind::Long && y.kind == Kind::Single))
        k = Kind::Double;

    if (isIntegral(k)) {
        // 64 bits are enough for any of the three, since operands have at most 32 and a product is
        // at most 2^62. Longs 46341 * 46341 give 2147488281, past the Long range, and storeInteger
        // makes it a Double.
        int64_t r = op == BinaryOp::Add ? x.i + y.i : op == BinaryOp::Sub ? x.i - y.i : x.i * y.i;
        return storeInteger(a, k, r, true);
    }
    if (k == Kind::Currency) {
        int64_t cx, cy, r;
        if (op == BinaryOp::Mul) {
            if ((x.kind != Kind::Currency && !isIntegral(x.kind)) ||
                (y.kind != Kind::Currency && !isIntegral(y.kind))) {
                // A floating factor: the product is computed in Double, then stored as Currency.
                if (Status s = toCurrency({Kind::Double, 0, asDouble(x) * asDouble(y)}, r); !s)
                    return s;
                a = Value::currency(r);
                return {};
            }
            // Two Currency factors carry the scale of 10000 twice, so one is divided out: 1.5 *
            // 2.5 is 15000 * 25000 = 375000000, then 37500, or 3.75. With a whole factor the scale
            // is there once and nothing is divided. The product of two 64-bit counts needs 128
            // bits.
            __int128 p = __int128(x.i) * __int128(y.i);
            if (x.kind == Kind::Currency && y.kind == Kind::Currency) {
                p = divideHalfEven(p, 10000);
            }
            // Checked at full width, because narrowing to 64 bits first would hide the overflow.
            if (p > std::numeric_limits<int64_t>::max() || p < std::numeric_limits<int64_t>::min())
                return raise(ErrorCode::Overflow);
            a = Value::currency(int64_t(p));
            return {};
        }
        // Both sides are brought to units before they are added or subtracted, a floating operand
        // being rounded by itself first: Currency 1.5 + Double 0.25 is 15000 + 2500 = 17500 units.
        if (Status s = toCurrency(x, cx); !s)
            return s;
        if (Status s = toCurrency(y, cy); !s)
            return s;
        // The built-ins return true on overflow, where plain signed arithmetic would be undefined.
        bool over = op == BinaryOp::Add ? __builtin_add_overflow(cx, cy, &r)
                                        : __builtin_sub_overflow(cx, cy, &r);
        if (over)
            return raise(ErrorCode::Overflow);
        a = Value::currency(r);
        return {};
    }
    double dx = asDouble(x), dy = asDouble(y);
    // Singles are computed in Double too, and rounded once when storeSingle narrows the result.
    double r = op == BinaryOp::Add ? dx + dy : op == BinaryOp::Sub ? dx - dy : dx * dy;
    if (k == Kind::Single)
        return storeSingle(a, r);
    return storeDouble(a, r);
}

// The quotient is floating whatever the operands are: Integer 6 / 3 is Double 2, and Currency /
// Currency is a Double as well.
Status divide(const Context& ctx, Value& a, const Value& b)
{
    if (propagateNull(a, b))
        return {};
    Num x, y;
    if (Status s = toNums(ctx, a, b, x, y); !s)
        return s;
    double dx = asDouble(x), dy = asDouble(y);
    // 0 / 0 is reported as Overflow, any other number over zero as division by zero.
    if (dy == 0)
        return raise(dx == 0 ? ErrorCode::Overflow : ErrorCode::DivisionByZero);
    double r = dx / dy;
    // The result is a Single only when one operand is a Single and the other is a Byte, Integer or
    // Single. Single / Long is a Double, as it is for the other operators.
    auto small = [](Kind k) { return k == Kind::Byte || k == Kind::Integer || k == Kind::Single; };
    if ((x.kind == Kind::Single || y.kind == Kind::Single) && small(x.kind) && small(y.kind))
        return storeSingle(a, r);
    return storeDouble(a, r);
}

// An operand of \, Mod and the logical operators, rounded to an integer subtype.
Status toIntegral(const Context& ctx, const Value& v, Kind& kind, int64_t& n, bool& boolean)
{
    // Cleared first, so that only the Boolean case reports true; `logical` uses it to decide
    // whether its result is a Boolean.
    boolean = false;
    switch (v.type()) {
    case Type::Empty:
        kind = Kind::Integer;
        n = 0;
        return {};
    case Type::Boolean:
        kind = Kind::Integer;
        n = v.asBoolean() ? -1 : 0;
        boolean = true;
        return {};
    case Type::Byte:
        kind = Kind::Byte;
        n = v.asByte();
        return {};
    case Type::Integer:
        kind = Kind::Integer;
        n = v.asInteger();
        return {};
    case Type::Long:
        kind = Kind::Long;
        n = v.asLong();
        return {};
    case Type::Object: return raise(ErrorCode::ObjectNotSet);
    case Type::Array:
    case Type::Error: return raise(ErrorCode::TypeMismatch);
    default: {
        auto l = toLong(ctx, v);
        if (!l)
            return l.error();
        kind = Kind::Long;
        n = l.value();
        return {};
    }
    }
}

Status integerDivision(BinaryOp op, const Context& ctx, Value& a, const Value& b)
{
    if (propagateNull(a, b))
        return {};
    Kind kx, ky;
    int64_t x, y;
    bool bx, by;
    if (Status s = toIntegral(ctx, a, kx, x, bx); !s)
        return s;
    if (Status s = toIntegral(ctx, b, ky, y, by); !s)
        return s;
    // Tested after rounding, so a divisor that rounds to zero is a division by zero too.
    if (y == 0)
        return raise(ErrorCode::DivisionByZero);
    Kind k = std::max(kx, ky);
    int64_t r = op == BinaryOp::IntDiv ? x / y : x % y;
    // Only Integer \ -1 can leave its subtype; it grows to a Long, a Long overflows.
    return storeInteger(a, k == Kind::Long ? Kind::Long : k, r, false);
}

Status power(const Context& ctx, Value& a, const Value& b)
{
    if (propagateNull(a, b))
        return {};
    Num x, y;
    if (Status s = toNums(ctx, a, b, x, y); !s)
        return s;
    double dx = asDouble(x), dy = asDouble(y);
    // Without this, pow would return infinity and storeDouble would report Overflow.
    if (dx == 0 && dy < 0)
        return raise(ErrorCode::DivisionByZero);
    // The result is a Double even for whole operands. A negative base with a fractional exponent
    // gives NaN, which storeDouble turns into an invalid call; 0 ^ 0 is 1.
    return storeDouble(a, std::pow(dx, dy));
}

Status concat(Context& ctx, Value& a, const Value& b)
{
    // Only Null with Null stays Null, and `a` already holds it. A single Null counts as empty
    // text: Null & "a" is "a".
    if (a.is(Type::Null) && b.is(Type::Null))
        return {};
    std::u16string left, right;
    if (!a.is(Type::Null)) {
        auto t = toText(ctx, a);
        if (!t)
            return t.error();
        left = std::move(t).value();
    }
    if (!b.is(Type::Null)) {
        // A text on the right is appended straight from `b`, without the extra copy that toText
        // would need.
        if (b.is(Type::String)) {
            if (!ctx.spend(left.size() + b.asString().size()))
                return raise(ErrorCode::OutOfStringSpace);
            left += b.asString();
            a = Value::string(std::move(left));
            return {};
        }
        auto t = toText(ctx, b);
        if (!t)
            return t.error();
        right = std::move(t).value();
    }
    if (!ctx.spend(left.size() + right.size()))
        return raise(ErrorCode::OutOfStringSpace);
    left += right;
    a = Value::string(std::move(left));
    return {};
}

// Beyond the Single range a Double keeps its value; it still orders the same against any Single.
double roundToSingle(double x)
{
    // The cast below is undefined for a value that no Single can hold, so such values must leave
    // here.
    if (std::fabs(x) > double(std::numeric_limits<float>::max()))
        return x;
    return double(float(x));
}

int compareNumbers(const Value& a, const Value& b, const Context& ctx)
{
    // Compared as 64-bit counts, since neighbouring large amounts can turn into the same Double.
    if (a.is(Type::Currency) && b.is(Type::Currency))
        return a.asCurrencyUnits() < b.asCurrencyUnits() ? -1
            : a.asCurrencyUnits() > b.asCurrencyUnits()  ? 1
                                                         : 0;
    // The results are taken unchecked: `compare` has already turned away Null, Array, Object and
    // Error, and passes a text only after converting it. A new caller must do the same.
    double x = a.is(Type::Empty) ? 0 : toDouble(ctx, a).value();
    double y = b.is(Type::Empty) ? 0 : toDouble(ctx, b).value();
    // A Single against a Double: the Double is rounded to Single precision first.
    if (a.is(Type::Single) && b.is(Type::Double))
        y = roundToSingle(y);
    else if (a.is(Type::Double) && b.is(Type::Single))
        x = roundToSingle(x);
    // After that rounding a Single 0.1 equals a Double 0.1, although the widened Single is
    // slightly larger.
    return x < y ? -1 : x > y ? 1 : 0;
}

// Orders by UTF-16 code unit, so "Z" comes before "a" and a prefix before the longer text. The
// sign is reduced to -1, 0 or 1 because the library fixes no magnitude.
int compareTexts(std::u16string_view x, std::u16string_view y)
{
    int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Status compare(BinaryOp op, const Context& ctx, Value& a, const Value& b, uint8_t literals)
{
    // The order of these three tests decides which outcome wins: an Array beside a Null is a
    // mismatch and an Object beside a Null fails as well; only then does Null give Null.
    if (a.is(Type::Array) || b.is(Type::Array) || a.is(Type::Error) || b.is(Type::Error))
        return raise(ErrorCode::TypeMismatch);
    if (a.is(Type::Object) || b.is(Type::Object))
        return raise(ErrorCode::ObjectNotSet);
    if (propagateNull(a, b))
        return {};
    const bool sa = a.is(Type::String), sb = b.is(Type::String);
    int c;
    // Two texts compare as texts even when both look like numbers: "10" < "9" is True.
    if (sa && sb) {
        c = compareTexts(a.asString(), b.asString());
    } else if (!sa && !sb) {
        c = compareNumbers(a, b, ctx);
    } else {
        const Value& str = sa ? a : b;
        const Value& num = sa ? b : a;
        // The flags speak of left and right; these restate them for the text and the other
        // operand, whichever side each is on.
        const bool strLiteral = literals & (sa ? LeftLiteral : RightLiteral);
        const bool numLiteral = literals & (sa ? RightLiteral : LeftLiteral);
        if (num.is(Type::Empty) || num.is(Type::Boolean)) {
            // Empty is the empty text; a Boolean, literal or not, is its word, compared binary.
            const std::u16string_view word = num.is(Type::Empty) ? std::u16string_view()
                : num.asBoolean()                                ? u"True"
                                                                 : u"False";
            // The operands keep their written order, so that a negative c means left less than
            // right in every branch.
            c = sa ? compareTexts(str.asString(), word) : compareTexts(word, str.asString());
        } else if (numLiteral) {
            // The text takes the literal's own kind: a number, or a date for a date literal.
            Result<double> d = 0.0;
            if (num.is(Type::Date)) {
                d = toDateSerial(ctx, str);
            } else {
                d = toDouble(ctx, str);
            }
            if (!d)
                return d.error();
            Value converted = Value::doubleValue(d.value());
            // A text "10" held in a variable is greater than the literal 9 here, being read as a
            // number; a text that cannot be read as one has already failed.
            c = sa ? compareNumbers(converted, num, ctx) : compareNumbers(num, converted, ctx);
        } else if (strLiteral) {
            // With only the text a literal, the number is compared as text: a computed 10 is less
            // than "9".
            auto t = toText(ctx, num);
            if (!t)
                return t.error();
            c = sa ? compareTexts(str.asString(), t.value())
                   : compareTexts(t.value(), str.asString());
        } else {
            // A number is less than any text.
            c = sa ? 1 : -1;
        }
    }
    bool r = false;
    switch (op) {
    case BinaryOp::Eq: r = c == 0; break;
    case BinaryOp::Ne: r = c != 0; break;
    case BinaryOp::Lt: r = c < 0; break;
    case BinaryOp::Gt: r = c > 0; break;
    case BinaryOp::Le: r = c <= 0; break;
    case BinaryOp::Ge: r = c >= 0; break;
    default: break;
    }
    a = Value::boolean(r);
    return {};
}

// A logical operand; "True" and "False" texts count as Booleans.
Status toLogical(const Context& ctx, const Value& v, Kind& kind, int64_t& n, bool& boolean)
{
    // Empty is a Long here, where \ and Mod take it as an Integer: Not Empty is Long -1.
    if (v.is(Type::Empty)) {
        kind = Kind::Long;
        n = 0;
        boolean = false;
        return {};
    }
    if (v.is(Type::String)) {
        auto b = toBoolean(ctx, v);
        if (!b)
            return b.error();
        // toBoolean has accepted the text, so one that is not a number must be a Boolean word and
        // counts as -1 or 0. Numeric texts go on to toIntegral and become Longs.
        if (!parseNumber(v.asString(), ctx.settings().decimalSeparator)) {
            kind = Kind::Integer;
            n = b.value() ? -1 : 0;
            boolean = true;
            return {};
        }
    }
    return toIntegral(ctx, v, kind, n, boolean);
}

void storeLogical(Value& out, Kind kind, bool boolean, int64_t r)
{
    // `r` is 64 bits wide, so a complemented Byte has to be masked: Not of Byte 5 is -6, stored as
    // 250. Integer and Long operands are sign-extended, so their results fit the subtype as they
    // are.
    if (boolean)
        out = Value::boolean(r != 0);
    else if (kind == Kind::Byte)
        out = Value::byte(uint8_t(r & 0xFF));
    else if (kind == Kind::Integer)
        out = Value::integer(int16_t(r));
    else
        out = Value::longValue(int32_t(r));
}

bool allOnes(Kind kind, bool boolean, int64_t n)
{
    // A Byte is held without sign, so all its bits set read as 255; in the signed subtypes and for
    // True that is -1.
    if (kind == Kind::Byte && !boolean)
        return n == 255;
    return n == -1;
}

Status logical(BinaryOp op, const Context& ctx, Value& a, const Value& b)
{
    const bool na = a.is(Type::Null), nb = b.is(Type::Null);
    Kind kx = Kind::Integer, ky = Kind::Integer;
    int64_t x = 0, y = 0;
    bool bx = false, by = false;
    // Both operands are converted before Null is considered, so a bad one fails even beside a
    // Null. A Null side is skipped and keeps the defaults above.
    if (Status s = na ? Status() : toLogical(ctx, a, kx, x, bx); !s)
        return s;
    if (Status s = nb ? Status() : toLogical(ctx, b, ky, y, by); !s)
        return s;
    if (na || nb) {
        if (na && nb) {
            a = Value::null();
            return {};
        }
        // The known operand decides where it can: False And Null is False, True Or Null is True.
        const Kind k = na ? ky : kx;
        const bool bo = na ? by : bx;
        const int64_t known = na ? y : x;
        switch (op) {
        case BinaryOp::And:
            // Zero bits settle And whatever the other side is: 0 And Null is 0 in the known
            // operand's subtype, while 5 And Null is Null.
            if (known == 0) {
                storeLogical(a, k, bo, 0);
                return {};
            }
            break;
        case BinaryOp::Or:
            // Or needs every bit set to be settled: -1 Or Null is -1, but 5 Or Null is Null.
            if (allOnes(k, bo, known)) {
                storeLogical(a, k, bo, known);
                return {};
            }
            break;
        case BinaryOp::Imp:
            // An implication with a true right side holds for any left side, so Null Imp True is
            // True.
            if (na && allOnes(k, bo, known)) {
                storeLogical(a, k, bo, known);
                return {};
            }
            // x Imp Null is Not x, unless x is -1 (True): CByte(255) Imp Null is Byte 0.
            if (nb && known != -1) {
                storeLogical(a, k, bo, ~known);
                return {};
            }
            break;
        default: break;
        }
        // Reached by Xor and Eqv, which need both operands, and by the others when the known one
        // does not decide.
        a = Value::null();
        return {};
    }
    int64_t r = 0;
    switch (op) {
    case BinaryOp::And: r = x & y; break;
    case BinaryOp::Or: r = x | y; break;
    case BinaryOp::Xor: r = x ^ y; break;
    case BinaryOp::Eqv: r = ~(x ^ y); break;
    case BinaryOp::Imp: r = ~x | y; break;
    default: break;
    }
    // The wider subtype wins, and the result is a Boolean only when both operands were: True And 5
    // is -1 & 5, Integer 5.
    storeLogical(a, std::max(kx, ky), bx && by, r);
    return {};
}

} // namespace

// Sends each operator to its family; `literals` matters to comparisons alone. The switch has no
// default, so a value outside the listed operators drops through to the internal error at the end.
Status applyBinary(BinaryOp op, Context& ctx, Value& a, const Value& b, uint8_t literals)
{
    switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Sub:
    case BinaryOp::Mul: return arithmetic(op, ctx, a, b);
    case BinaryOp::Div: return divide(ctx, a, b);
    case BinaryOp::IntDiv:
    case BinaryOp::Mod: return integerDivision(op, ctx, a, b);
    case BinaryOp::Pow: return power(ctx, a, b);
    case BinaryOp::Concat: return concat(ctx, a, b);
    case BinaryOp::Eq:
    case BinaryOp::Ne:
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge: return compare(op, ctx, a, b, literals);
    case BinaryOp::Is:
        if (!a.is(Type::Object) || !b.is(Type::Object))
            return raise(ErrorCode::ObjectRequired);
        a = Value::boolean(true);
        return {};
    case BinaryOp::And:
    case BinaryOp::Or:
    case BinaryOp::Xor:
    case BinaryOp::Eqv:
    case BinaryOp::Imp: return logical(op, ctx, a, b);
    }
    return raise(ErrorCode::InternalError);
}

// Each subtype keeps its own unless the negated value cannot fit: Byte 200 becomes Integer -200,
// Integer -32768 becomes Long 32768, and the lowest Long becomes a Double. Empty, Booleans and
// texts turn into numbers, so -True is Integer 1 and -"5" is Double -5.
Status applyNegate(Context& ctx, Value& a)
{
    switch (a.type()) {
    case Type::Null: return {};
    case Type::Empty: a = Value::integer(0); return {};
    case Type::Boolean: a = Value::integer(a.asBoolean() ? 1 : 0); return {};
    case Type::Byte: a = Value::integer(int16_t(-int(a.asByte()))); return {};
    case Type::Integer: return storeInteger(a, Kind::Integer, -int64_t(a.asInteger()), true);
    case Type::Long: return storeInteger(a, Kind::Long, -int64_t(a.asLong()), true);
    case Type::Single: a = Value::single(-a.asSingle()); return {};
    case Type::Double: a = Value::doubleValue(-a.asDouble()); return {};
    case Type::Currency:
        // The lowest 64-bit count has no positive counterpart, and negating it would be undefined.
        if (a.asCurrencyUnits() == std::numeric_limits<int64_t>::min())
            return raise(ErrorCode::Overflow);
        a = Value::currency(-a.asCurrencyUnits());
        return {};
    case Type::Date: return storeDate(a, -a.asDate());
    case Type::String: {
        auto d = toDouble(ctx, a);
        if (!d)
            return d.error();
        a = Value::doubleValue(-d.value());
        return {};
    }
    case Type::Object: return raise(ErrorCode::ObjectNotSet);
    default: return raise(ErrorCode::TypeMismatch);
    }
}

Status applyNot(Context& ctx, Value& a)
{
    if (a.is(Type::Null))
        return {};
    Kind k = Kind::Integer;
    int64_t n = 0;
    bool boolean = false;
    if (Status s = toLogical(ctx, a, k, n, boolean); !s)
        return s;
    // A bitwise complement, which is logical only for Booleans: Not True is ~(-1) = 0, False,
    // while Not 5 is -6.
    storeLogical(a, k, boolean, ~n);
    return {};
}

} // namespace script
