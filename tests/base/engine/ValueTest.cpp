// The tagged value: each subtype keeps its payload exactly, texts and arrays are shared between
// copies and outlive the value they were copied from, and another subtype's payload is refused.
#include "base/engine/Value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using script::Type;
using script::Value;

// Round-trips values through their factories and accessors, then checks subtype tags, sharing,
// lifetime and misuse. Texts and arrays sit in storage that several values can hold at once, so
// two tests read a copy after its source has been destroyed. An accessor may be called only on a
// value of its own subtype; the last test shows other calls dying in debug builds.
TEST(Value, EachSubtypeKeepsItsPayloadToTheLastBit)
{
    // Narrow payloads are stored as 8 bytes and read back from the low bytes: the sign and the
    // bits above must not leak in either direction.
    EXPECT_EQ(Value::integer(-1).asInteger(), -1);
    EXPECT_EQ(Value::integer(std::numeric_limits<int16_t>::min()).asInteger(), -32768);
    EXPECT_EQ(Value::longValue(std::numeric_limits<int32_t>::min()).asLong(), INT32_MIN);
    EXPECT_EQ(Value::longValue(-1).asLong(), -1);
    EXPECT_EQ(Value::byte(255).asByte(), 255);
    EXPECT_TRUE(Value::boolean(true).asBoolean());
    EXPECT_FALSE(Value::boolean(false).asBoolean());
    EXPECT_EQ(Value::currency(INT64_MIN).asCurrencyUnits(), INT64_MIN);
    EXPECT_EQ(Value::currency(INT64_MAX).asCurrencyUnits(), INT64_MAX);
    // Comparing the doubles with == would take -0.0 for 0.0 and miss a lost sign, so the bit
    // patterns are compared.
    EXPECT_EQ(std::bit_cast<uint64_t>(Value::doubleValue(-0.0).asDouble()),
        std::bit_cast<uint64_t>(-0.0));
    // The smallest positive double would come back as 0 if it were narrowed to a float or flushed.
    EXPECT_EQ(Value::doubleValue(5e-324).asDouble(), 5e-324);
    EXPECT_EQ(
        std::bit_cast<uint32_t>(Value::single(-0.0f).asSingle()), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(Value::single(3.4028235e38f).asSingle(), 3.4028235e38f);
    EXPECT_EQ(Value::date(-657434.5).asDate(), -657434.5);
    // The explicit length 3 keeps the embedded zero; without it both sides would shrink to "a" and
    // the check would prove nothing.
    EXPECT_EQ(Value::string(std::u16string(u"a\0b", 3)).asString(), std::u16string(u"a\0b", 3));
}

TEST(Value, SubtypesAndWhichOfThemAreNumbers)
{
    // Boolean and Date count as numeric, while a text does not, even when it could be converted.
    // Nothing is an Object and an omitted argument an Error, so neither is Empty.
    const struct {
        const char* name;
        Value value;
        Type type;
        bool numeric;
    } rows[] = {
        {"a default value is Empty", Value(), Type::Empty, false},
        {"Null", Value::null(), Type::Null, false},
        {"Nothing", Value::nothing(), Type::Object, false},
        {"an omitted argument", Value::missing(), Type::Error, false},
        {"Boolean", Value::boolean(true), Type::Boolean, true},
        {"Byte", Value::byte(1), Type::Byte, true},
        {"Integer", Value::integer(1), Type::Integer, true},
        {"Long", Value::longValue(1), Type::Long, true},
        {"Single", Value::single(1), Type::Single, true},
        {"Double", Value::doubleValue(1), Type::Double, true},
        {"Currency", Value::currency(1), Type::Currency, true},
        {"Date", Value::date(1), Type::Date, true},
        {"a text of digits is still a String", Value::string(u"1"), Type::String, false},
        {"Array", Value::array({}), Type::Array, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(int(row.value.type()), int(row.type)) << row.name;
        EXPECT_TRUE(row.value.is(row.type)) << row.name;
        EXPECT_EQ(row.value.isNumeric(), row.numeric) << row.name;
    }
}

TEST(Value, CopiesShareTheTextAndOutliveTheOriginal)
{
    const std::u16string longText(1000, u'x');
    Value copy;
    {
        Value original = Value::string(longText);
        copy = original;
        // Equal addresses prove sharing, which equal contents could not; this relies on asString()
        // returning a reference.
        EXPECT_EQ(&copy.asString(), &original.asString()) << "a copy shares the box";
    }
    EXPECT_EQ(copy.asString(), longText);

    Value moved = std::move(copy);
    // Reading the moved-from value is deliberate: Value promises Empty here, more than the usual
    // "valid but unspecified".
    EXPECT_TRUE(copy.is(Type::Empty)) << "a moved-from value is Empty";
    EXPECT_EQ(moved.asString(), longText);

    // Through this reference the next assignment has one object on both sides; releasing the old
    // text before taking the new one could free it.
    Value& same = moved;
    moved = same;
    EXPECT_EQ(moved.asString(), longText) << "assigning a value to itself keeps it";

    moved = Value::integer(7);
    EXPECT_EQ(moved.asInteger(), 7) << "a text replaced by a number";
}

TEST(Value, ArraysHoldTheirItemsAfterTheOriginalIsGone)
{
    Value kept;
    {
        Value inner = Value::array({Value::string(u"a"), Value::longValue(2)});
        Value outer = Value::array({inner, Value::null()});
        kept = outer;
    }
    // Stops the test on a wrong size, since the indexing below would run out of bounds.
    ASSERT_EQ(kept.asArray().size(), 2u);
    const Value& inner = kept.asArray()[0];
    ASSERT_EQ(inner.asArray().size(), 2u);
    EXPECT_EQ(inner.asArray()[0].asString(), u"a");
    EXPECT_EQ(inner.asArray()[1].asLong(), 2);
    EXPECT_TRUE(kept.asArray()[1].is(Type::Null));

    // A release too many among these 1000 copies would free the nested arrays that kept still
    // reads.
    std::vector<Value> many(1000, kept);
    many.clear();
    EXPECT_EQ(kept.asArray()[0].asArray()[0].asString(), u"a") << "copies released, one left";
}

TEST(Value, AskingAnotherSubtypesPayloadIsCaughtInDebugBuilds)
{
    // With NDEBUG defined this macro just runs the statement and expects no death.
    EXPECT_DEBUG_DEATH((void)Value::string(u"1.5").asDouble(), "payload of another subtype");
    EXPECT_DEBUG_DEATH((void)Value::date(1).asDouble(), "payload of another subtype");
    EXPECT_DEBUG_DEATH((void)Value::integer(1).asLong(), "payload of another subtype");
    EXPECT_DEBUG_DEATH((void)Value::empty().asString(), "payload of another subtype");
}
