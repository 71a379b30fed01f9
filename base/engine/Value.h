// The engine's tagged value: a subtype and its payload, as the script language sees it.
#pragma once

#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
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

// 16 bytes: numbers inline, texts and arrays in shared immutable boxes, so copying a number never
// touches the heap.
class Value {
public:
    Value() noexcept = default;
    Value(const Value& other) noexcept : m_type(other.m_type), m_num(other.m_num) { retain(); }
    Value(Value&& other) noexcept : m_type(other.m_type), m_num(other.m_num)
    {
        other.m_type = Type::Empty;
    }
    // Numbers over numbers, most assignments in an evaluation, copy their 16 bytes and no more.
    Value& operator=(const Value& other) noexcept
    {
        if (!boxed() && !other.boxed()) [[likely]] {
            m_type = other.m_type;
            m_num = other.m_num;
            return *this;
        }
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (!boxed() && this != &other) [[likely]] {
            m_type = other.m_type;
            m_num = other.m_num;
            other.m_type = Type::Empty;
            return *this;
        }
        Value moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Value() { release(); }

    void swap(Value& other) noexcept
    {
        std::swap(m_type, other.m_type);
        std::swap(m_num, other.m_num);
    }

    static Value empty() { return Value(); }
    static Value null() { return Value(Type::Null); }
    static Value nothing() { return Value(Type::Object); }
    static Value missing() { return Value(Type::Error); }
    static Value boolean(bool b) { return Value(Type::Boolean, int64_t(b)); }
    static Value byte(uint8_t n) { return Value(Type::Byte, int64_t(n)); }
    static Value integer(int16_t n) { return Value(Type::Integer, int64_t(n)); }
    static Value longValue(int32_t n) { return Value(Type::Long, int64_t(n)); }
    static Value single(float x)
    {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return Value(Type::Single, int64_t(bits));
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
        StringBox* box = new StringBox{{1}, std::move(s)};
        Value v(Type::String);
        v.m_num.str = box;
        return v;
    }
    static Value array(Array items)
    {
        ArrayBox* box = new ArrayBox{{1}, std::move(items)};
        Value v(Type::Array);
        v.m_num.array = box;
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
    const std::u16string& asString() const { return expect(Type::String).m_num.str->text; }
    const Array& asArray() const { return expect(Type::Array).m_num.array->items; }

private:
    struct StringBox {
        std::atomic<uint32_t> references;
        std::u16string text;
    };
    struct ArrayBox {
        std::atomic<uint32_t> references;
        Array items;
    };

    explicit Value(Type t) : m_type(t) {}
    // The payload written as all its 8 bytes at once, which later 8-byte copies can read back
    // without stalling; the narrower members then read their low bytes.
    Value(Type t, int64_t bits) : m_type(t) { m_num.c = bits; }

    bool boxed() const { return m_type == Type::String || m_type == Type::Array; }
    void retain() const noexcept
    {
        if (!boxed()) [[likely]]
            return;
        if (m_type == Type::String)
            m_num.str->references.fetch_add(1, std::memory_order_relaxed);
        else
            m_num.array->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (boxed()) [[unlikely]]
            releaseBox();
    }
    [[gnu::noinline]] void releaseBox() noexcept
    {
        if (m_type == Type::String) {
            if (m_num.str->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete m_num.str;
        } else if (m_type == Type::Array) {
            if (m_num.array->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete m_num.array;
        }
    }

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
        StringBox* str;
        ArrayBox* array;
    } m_num{};
};

static_assert(sizeof(Value) == 16);
static_assert(std::endian::native == std::endian::little, "narrow payloads read the low bytes");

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
