// The compiled form of one expression: a flat list of stack-machine instructions.
#pragma once

#include "base/engine/Error.h"
#include "base/engine/NameTable.h"
#include "base/engine/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace script {

enum class OpCode : uint8_t {
    PushConst, // operand: constant index; flags: kLiteralConst when written as a literal
    PushSlot,  // the value bound to the run; flags: kLiteralConst, as for the literal it stands for
    PushEmpty, // an undeclared variable
    PushMissing, // an omitted argument
    Negate,
    Not,
    Binary,      // flags: BinaryOp, small: literal flags
    BinaryConst, // Binary with constants[operand], not pushed, for its right operand
    Call,        // small: builtin index, operand: argument count
    Index,       // operand: argument count; indexes the value below the arguments
    Fail,        // fails with fails[operand]
};

// A constant that the text wrote as a literal (72, "a", True, vbRed) rather than computed or folded:
// comparisons treat a literal operand apart.
inline constexpr uint8_t kLiteralConst = 1;

struct Instr {
    OpCode op;
    uint8_t flags = 0;
    uint16_t small = 0;
    uint32_t operand = 0;
};

struct Program {
    std::vector<Instr> code;
    std::vector<Value> constants;
    std::vector<const Builtin*> builtins;
    // Uses that always fail at run time, once their operands have been evaluated.
    std::vector<Error> fails;
    uint32_t maxStack = 0;

    void clear()
    {
        code.clear();
        constants.clear();
        builtins.clear();
        fails.clear();
        maxStack = 0;
    }
};

} // namespace script
