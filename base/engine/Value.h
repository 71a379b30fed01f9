// The engine's tagged value: a subtype and its payload, as the script language sees it.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace script {

// The numbers are the language's VarType codes; keep in step with the vb* constants.
enum class Type : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2, // 16-bit
    Long = 3,    // 32-bit
    Single = 4,
    Double = 5,
    Currency = 6, // 64-bit, scaled by 10,000
    Date = 7,     // days since 30 December 1899, time as the fraction
    String = 8,
    Object = 9, // only Nothing: the engine creates no objects
    Error = 10, // only the marker of an omitted argument
    Boolean = 11,
    Byte = 17,
    Array = 8204, // vbArray + vbVariant: every array holds Variants
};

class Value;
using Array = std::vector<Value>;

class Value {
public:
    Value() = default;

    static Value empty() { return Value(); }
    static Value null() { return Value(Type::Null); }
    static Value nothing() { return Value(Type::Object); }
    static Value missing() { return Value(Type::Error); }
    static Value boolean(bool b)
    {
        Value v(Type::Boolean);
        v.m_num.b = b;
        return v;
    }
    static Value byte(uint8_t n)
    {
        Value v(Type::Byte);
        v.m_num.by = n;
        return v;
    }
    static Value integer(int16_t n)
    {
        Value v(Type::Integer);
        v.m_num.i = n;
        return v;
    }
    static Value longValue(int32_t n)
    {
        Value v(Type::Long);
        v.m_num.l = n;
        return v;
    }
    static Value single(float x)
    {
        Value v(Type::Single);
        v.m_num.f = x;
        return v;
    }
    static Value doubleValue(double x)
    {
        Value v(Type::Double);
        v.m_num.d = x;
        return v;
    }
    // units: the amount times 10,000
    static Value currency(int64_t units)
    {
        Value v(Type::Currency);
        v.m_num.c = units;
        return v;
    }
    static Value date(double serial)
    {
        Value v(Type::Date);
        v.m_num.d = serial;
        return v;
    }
    static Value string(std::u16string s)
    {
        Value v(Type::String);
        v.m_str = std::move(s);
        return v;
    }
    static Value array(Array items)
    {
        Value v(Type::Array);
        v.m_array = std::make_shared<const Array>(std::move(items));
        return v;
    }

    Type type() const { return m_type; }
    bool is(Type t) const { return m_type == t; }
    bool isNumeric() const
    {
        switch (m_type) {
        case Type::Boolean:
        case Type::Byte:
        case Type::Integer:
        case Type::Long:
        case Type::Single:
        case Type::Double:
        case Type::Currency:
        case Type::Date: return true;
        default: return false;
        }
    }

    // The payload of the matching subtype only; asking another subtype's is a programming error,
    // caught in debug builds.
    bool asBoolean() const { return expect(Type::Boolean).m_num.b; }
    uint8_t asByte() const { return expect(Type::Byte).m_num.by; }
    int16_t asInteger() const { return expect(Type::Integer).m_num.i; }
    int32_t asLong() const { return expect(Type::Long).m_num.l; }
    float asSingle() const { return expect(Type::Single).m_num.f; }
    double asDouble() const { return expect(Type::Double).m_num.d; }
    int64_t asCurrencyUnits() const { return expect(Type::Currency).m_num.c; }
    double asDate() const { return expect(Type::Date).m_num.d; }
    const std::u16string& asString() const { return expect(Type::String).m_str; }
    const Array& asArray() const { return *expect(Type::Array).m_array; }

private:
    explicit Value(Type t) : m_type(t) {}

    const Value& expect([[maybe_unused]] Type t) const
    {
        assert(m_type == t && "payload of another subtype");
        return *this;
    }

    Type m_type = Type::Empty;
    union {
        bool b;
        uint8_t by;
        int16_t i;
        int32_t l;
        float f;
        double d;
        int64_t c;
    } m_num{};
    std::u16string m_str;
    std::shared_ptr<const Array> m_array;
};

// The name that TypeName gives a value of this subtype.
constexpr std::u16string_view typeName(Type t)
{
    switch (t) {
    case Type::Empty: return u"Empty";
    case Type::Null: return u"Null";
    case Type::Integer: return u"Integer";
    case Type::Long: return u"Long";
    case Type::Single: return u"Single";
    case Type::Double: return u"Double";
    case Type::Currency: return u"Currency";
    case Type::Date: return u"Date";
    case Type::String: return u"String";
    case Type::Object: return u"Nothing";
    case Type::Error: return u"Error";
    case Type::Boolean: return u"Boolean";
    case Type::Byte: return u"Byte";
    case Type::Array: return u"Variant()";
    }
    return u"Unknown";
}

} // namespace script
