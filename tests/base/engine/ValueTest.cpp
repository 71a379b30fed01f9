// A Value hands out only its own subtype's payload; asking for another's stops a debug build.
#include "base/engine/Value.h"

#include <gtest/gtest.h>

using script::Value;

TEST(Value, AskingAnotherSubtypesPayloadIsCaughtInDebugBuilds)
{
    EXPECT_EQ(Value::doubleValue(1.5).asDouble(), 1.5);
    EXPECT_EQ(Value::string(u"a").asString(), u"a");
    EXPECT_DEBUG_DEATH((void)Value::string(u"1.5").asDouble(), "payload of another subtype");
    EXPECT_DEBUG_DEATH((void)Value::date(1).asDouble(), "payload of another subtype");
    EXPECT_DEBUG_DEATH((void)Value::integer(1).asLong(), "payload of another subtype");
    EXPECT_DEBUG_DEATH((void)Value::empty().asString(), "payload of another subtype");
}
