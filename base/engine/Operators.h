// The language's operators on Values, with its subtype promotions, Null rules and errors.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Error.h"
#include "base/engine/Value.h"

#include <cstdint>

namespace script {

enum class BinaryOp : uint8_t {
    Pow,
    Mul,
    Div,
    IntDiv,
    Mod,
    Add,
    Sub,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Is,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
};

// Which operands of a comparison are literals: the language compares a literal with a value of
// the other kind by the literal's kind, and two computed values of different kinds by kind alone.
enum LiteralFlags : uint8_t { LeftLiteral = 1, RightLiteral = 2 };

// Each stores its result in `a`, or fails with the error raised (leaving `a` unspecified).
Status applyBinary(BinaryOp op, Context& ctx, Value& a, const Value& b, uint8_t literals);
Status applyNegate(Context& ctx, Value& a);
Status applyNot(Context& ctx, Value& a);

} // namespace script
