// Precedence-climbing compiler from expression text to stack-machine code.
#include "base/engine/Compiler.h"

#include "base/engine/Dates.h"
#include "base/engine/Lexer.h"
#include "base/engine/Operators.h"

#include <array>
#include <limits>

namespace script {

namespace {

// Binding powers, loosest first; unary minus binds tighter than ^, so -3^2 is 9.
enum Prec : int {
    // The values are consecutive, so prec + 1 names the next tighter level. PrecImp is the lowest,
    // and expression(PrecImp) therefore accepts any infix operator in the table.
    PrecImp = 1,
    PrecEqv,
    PrecXor,
    PrecOr,
    PrecAnd,
    // Looser than the comparisons and tighter than And: Not a = b negates the comparison, while
    // Not a And b negates a alone.
    PrecNot,
    PrecCompare,
    PrecConcat,
    PrecAdd,
    PrecMod,
    PrecIntDiv,
    PrecMul,
    PrecPow,
    PrecUnary,
};

// Plus and Minus have a row of each kind, so a token's kind alone does not select a rule; its
// place in the expression does.
enum class Fixity : uint8_t { Prefix, Infix };
enum class Assoc : uint8_t { Left, Right };

class Compiler;
struct OperatorRule;
// Compiles the rest of the operator's operands and emits it; an infix operator's left operand is
// the code from `leftStart` on.
using Handler = Status (Compiler::*)(const OperatorRule& rule, size_t leftStart);

// In a prefix row op is just the default value, and the prefix handlers do not read it.
struct OperatorRule {
    TokenKind token;
    Fixity fixity;
    int prec;
    Assoc assoc;
    BinaryOp op; // the operation of an infix operator
    Handler handler;
};

class Compiler {
public:
    Compiler(std::u16string_view text, const NameTable& names, Program& program,
        std::span<const uint32_t> slots = {}) :
        m_lexer(text),
        m_names(names), m_program(program), m_slots(slots)
    {
    }

    // After run(): whether every slot position became a PushSlot.
    bool slotsFilled() const { return m_slotsSeen == m_slots.size() && !m_slotMisplaced; }

    // Reads one token ahead before parsing, since the parsing methods expect m_token to hold the
    // first token they have not consumed. After an error the program may hold partial code.
    Status run()
    {
        m_program.clear();
        if (Status s = advance(); !s)
            return s;
        // A blank text is a valid expression whose value is Empty.
        if (m_token.kind == TokenKind::End && m_lexer.restIsBlank()) {
            emit({OpCode::PushEmpty});
            return {};
        }
        if (Status s = expression(PrecImp); !s)
            return s;
        // expression stops at a token it cannot use, so "1 2" leaves the 2 here and is refused
        // instead of being compiled as 1.
        if (m_token.kind != TokenKind::End || !m_lexer.restIsBlank())
            return raise(ErrorCode::ExpectedEndOfStatement);
        return {};
    }

    // The handlers of the operator table.
    Status binary(const OperatorRule& rule, size_t leftStart);
    Status sign(const OperatorRule& rule, size_t leftStart);
    Status logicalNot(const OperatorRule& rule, size_t leftStart);

private:
    Status expression(int minPrec);

    // The operand of a prefix operator, or the right operand of an infix one: what binds tighter
    // than the operator, and the operator itself again when it associates to the right.
    Status operand(const OperatorRule& rule)
    {
        // With 2^3^2 the right operand of the first ^ is read at PrecPow + 1. It stops before the
        // second ^, which the outer loop then applies to the result. A right-associative prefix
        // operator admits its own level.
        return expression(rule.assoc == Assoc::Right ? rule.prec : rule.prec + 1);
    }

    // Whether the code from `start` on is one literal constant, the kind of operand that the
    // comparison rules treat apart.
    bool isLiteral(size_t start) const
    {
        // Parentheses and a unary plus emit no code, so (5) and +5 still count as literals. The
        // opcode is tested before the flag because a Binary instruction keeps its operation in
        // that same field.
        const auto& code = m_program.code;
        return code.size() == start + 1 &&
            (code[start].op == OpCode::PushConst || code[start].op == OpCode::PushSlot) &&
            (code[start].flags & kLiteralConst);
    }

    // advance and enter run once per token: inlined, their Status costs nothing on success.
    [[gnu::always_inline]] Status advance()
    {
        // The End token is counted too, as are tokens that emit nothing, such as parentheses.
        if (++m_tokens > kMaxTokens)
            return raise(ErrorCode::OutOfMemory);
        m_token = m_lexer.next();
        if (m_token.kind == TokenKind::Error)
            return raise(m_token.error);
        // A slot must begin a token of its own; one swallowed by a longer token is misplaced.
        while (m_slotsSeen < m_slots.size() && m_slots[m_slotsSeen] < m_token.pos) {
            m_slotMisplaced = true;
            ++m_slotsSeen;
        }
        return {};
    }

    // stackEffect is the net change in stack depth, and the highest depth reached becomes
    // maxStack. For 1+2*3 the depth runs 1, 2, 3, 2, 1, so maxStack is 3. A wrong effect here
    // would give a wrong stack size.
    void emit(Instr in, int stackEffect = 1)
    {
        m_program.code.push_back(in);
        m_depth += stackEffect;
        if (m_depth > int(m_program.maxStack))
            m_program.maxStack = uint32_t(m_depth);
    }

    // Equal constants are not shared. Each push gets its own entry, which lets sign negate one in
    // place without changing another use of the same value.
    void pushConstant(Value&& v, bool literal = false)
    {
        m_program.constants.push_back(std::move(v));
        emit({OpCode::PushConst, uint8_t(literal ? kLiteralConst : 0), 0,
            uint32_t(m_program.constants.size() - 1)});
    }

    // Matched by a --m_nesting on the success paths. Error paths skip the decrement because
    // compilation ends there.
    [[gnu::always_inline]] Status enter()
    {
        if (++m_nesting > kMaxNesting)
            return raise(ErrorCode::OutOfStackSpace);
        return {};
    }

    // A literal token: consumed, then its value pushed.
    Status literalToken(Value&& v)
    {
        if (Status s = advance(); !s)
            return s;
        pushConstant(std::move(v), true);
        return {};
    }

    Status primary()
    {
        // A copy, because advance overwrites m_token while the old token is still needed.
        const Token t = m_token;
        switch (t.kind) {
        case TokenKind::Number:
            if (m_slotsSeen < m_slots.size() && m_slots[m_slotsSeen] == t.pos) {
                // Counted before advance, which would otherwise see this position behind the next
                // token and mark it misplaced.
                ++m_slotsSeen;
                if (t.length != 1)
                    m_slotMisplaced = true;
                if (Status s = advance(); !s)
                    return s;
                // The instruction carries no slot number: operands are emitted in text order, so
                // the PushSlots follow the order of the positions. The literal flag makes
                // comparisons treat the slot like the number it replaces.
                emit({OpCode::PushSlot, kLiteralConst});
                return {};
            }
            if (t.numberType == Type::Integer)
                return literalToken(Value::integer(int16_t(t.number)));
            if (t.numberType == Type::Long)
                return literalToken(Value::longValue(int32_t(t.number)));
            return literalToken(Value::doubleValue(t.number));
        case TokenKind::String: return literalToken(Value::string(unquote(m_lexer.slice(t))));
        // The date is resolved once, at compile time. One that fits no order, such as 13/13/2003,
        // is a syntax error even if its value would not matter.
        case TokenKind::DateLiteral: {
            auto serial = parseDateText(m_lexer.slice(t));
            if (!serial)
                return raise(ErrorCode::SyntaxError);
            return literalToken(Value::date(*serial));
        }
        case TokenKind::KwTrue:
        case TokenKind::KwFalse: return literalToken(Value::boolean(t.kind == TokenKind::KwTrue));
        case TokenKind::KwEmpty:
            if (Status s = advance(); !s)
                return s;
            emit({OpCode::PushEmpty});
            return {};
        case TokenKind::KwNull:
            if (Status s = advance(); !s)
                return s;
            // Pushed without the literal flag, so comparisons do not apply their literal rules to
            // Null.
            pushConstant(Value::null());
            return {};
        case TokenKind::KwNothing:
            if (Status s = advance(); !s)
                return s;
            pushConstant(Value::nothing());
            if (m_token.kind == TokenKind::Dot)
                return member(ErrorCode::ObjectNotSet, {});
            return {};
        case TokenKind::LParen: {
            if (Status s = advance(); !s)
                return s;
            // Starting again at PrecImp lets the parentheses hold the loosest operators, whatever
            // level the surrounding expression is at.
            if (Status s = expression(PrecImp); !s)
                return s;
            if (m_token.kind != TokenKind::RParen)
                return raise(ErrorCode::ExpectedCloseParen);
            if (Status s = advance(); !s)
                return s;
            return postfix();
        }
        case TokenKind::Name: return name();
        default: return raise(ErrorCode::SyntaxError);
        }
    }

    Status name()
    {
        const Token t = m_token;
        const std::u16string_view text = m_lexer.slice(t);
        if (Status s = advance(); !s)
            return s;
        if (const Builtin* b = m_names.function(text)) {
            uint32_t argc = 0;
            if (m_token.kind == TokenKind::LParen)
                if (Status s = arguments(argc); !s)
                    return s;
            uint16_t index = builtinIndex(b);
            emit({OpCode::Call, 0, index, argc}, 1 - int(argc));
            return postfix();
        }
        if (const Value* c = m_names.constant(text)) {
            pushConstant(Value(*c), true);
            if (m_token.kind == TokenKind::LParen || m_token.kind == TokenKind::Dot)
                return postfix();
            return {};
        }
        if (m_token.kind == TokenKind::LParen) {
            uint32_t argc = 0;
            if (Status s = arguments(argc); !s)
                return s;
            // Calling an undeclared variable indexes Empty, a type mismatch naming it.
            failWith(ErrorCode::TypeMismatch, text, argc);
            return postfix();
        }
        emit({OpCode::PushEmpty});
        if (m_token.kind == TokenKind::Dot)
            return member(ErrorCode::ObjectRequired, text);
        return {};
    }

    // Compiles a failure instead of reporting it: compilation succeeds and the stored error
    // belongs to the Fail instruction. The stack effect is that of a use that took `pops` values
    // and left one, which keeps the depth right for the code that follows.
    void failWith(ErrorCode code, std::u16string_view detail, uint32_t pops)
    {
        m_program.fails.push_back(raise(code, detail));
        emit({OpCode::Fail, 0, 0, uint32_t(m_program.fails.size() - 1)}, 1 - int(pops));
    }

    // a.b on a value that is no object: the member is parsed, then the use fails.
    Status member(ErrorCode code, std::u16string_view baseName)
    {
        while (m_token.kind == TokenKind::Dot) {
            if (Status s = advance(); !s)
                return s;
            // Keywords are accepted after a dot, so a.And is a member name. The range test depends
            // on the order of TokenKind: the word tokens must lie between KwAnd and Reserved.
            if (m_token.kind != TokenKind::Name &&
                !(m_token.kind >= TokenKind::KwAnd && m_token.kind <= TokenKind::Reserved))
                return raise(ErrorCode::ExpectedIdentifier);
            if (Status s = advance(); !s)
                return s;
            uint32_t argc = 0;
            if (m_token.kind == TokenKind::LParen)
                if (Status s = arguments(argc); !s)
                    return s;
            // The extra one is the base value: a.b(1) takes the base and one argument and counts
            // as leaving one value.
            failWith(code, baseName, argc + 1);
        }
        return {};
    }

    // Indexing of a call's or a parenthesised value's result: Split(...)(1).
    Status postfix()
    {
        while (m_token.kind == TokenKind::LParen || m_token.kind == TokenKind::Dot) {
            if (m_token.kind == TokenKind::Dot)
                return member(ErrorCode::ObjectRequired, {});
            uint32_t argc = 0;
            if (Status s = arguments(argc); !s)
                return s;
            // Takes the indexed value and argc indexes and leaves the element. After Split(...)
            // the depth is 1, the index raises it to 2, and Index brings it back to 1.
            emit({OpCode::Index, 0, 0, argc}, -int(argc));
        }
        return {};
    }

    Status arguments(uint32_t& argc)
    {
        // m_token is '('.
        if (Status s = enter(); !s)
            return s;
        if (Status s = advance(); !s)
            return s;
        argc = 0;
        // Empty parentheses mean no arguments, not one missing argument, so this must come before
        // the loop.
        if (m_token.kind == TokenKind::RParen) {
            --m_nesting;
            return advance();
        }
        for (;;) {
            // A place left blank still counts: f(,1) and f(1,) both have two arguments, one of
            // them PushMissing. The separator is not consumed here but by the tests below.
            if (m_token.kind == TokenKind::Comma || m_token.kind == TokenKind::RParen) {
                emit({OpCode::PushMissing});
            } else {
                if (Status s = expression(PrecImp); !s)
                    return s;
            }
            if (++argc > 0xFFFF)
                return raise(ErrorCode::OutOfStackSpace);
            if (m_token.kind == TokenKind::Comma) {
                if (Status s = advance(); !s)
                    return s;
                continue;
            }
            if (m_token.kind != TokenKind::RParen)
                return raise(ErrorCode::ExpectedCloseParen);
            --m_nesting;
            return advance();
        }
    }

    // Lists each built-in once per program, however often it is called, so the index stays within
    // the number of distinct functions.
    uint16_t builtinIndex(const Builtin* b)
    {
        for (size_t i = 0; i < m_program.builtins.size(); ++i)
            if (m_program.builtins[i] == b)
                return uint16_t(i);
        m_program.builtins.push_back(b);
        return uint16_t(m_program.builtins.size() - 1);
    }

    Lexer m_lexer;
    const NameTable& m_names;
    Program& m_program;
    std::span<const uint32_t> m_slots;
    // Index of the next position to match; those before it were filled or passed over.
    size_t m_slotsSeen = 0;
    bool m_slotMisplaced = false;
    // The lookahead: read from the lexer but not yet consumed.
    Token m_token;
    int m_nesting = 0;
    int m_depth = 0;
    uint32_t m_tokens = 0;
};

// Every operator of the language, one row each; the parser knows no operator but through here.
constexpr OperatorRule kOperators[] = {
    {TokenKind::KwImp, Fixity::Infix, PrecImp, Assoc::Left, BinaryOp::Imp, &Compiler::binary},
    {TokenKind::KwEqv, Fixity::Infix, PrecEqv, Assoc::Left, BinaryOp::Eqv, &Compiler::binary},
    {TokenKind::KwXor, Fixity::Infix, PrecXor, Assoc::Left, BinaryOp::Xor, &Compiler::binary},
    {TokenKind::KwOr, Fixity::Infix, PrecOr, Assoc::Left, BinaryOp::Or, &Compiler::binary},
    {TokenKind::KwAnd, Fixity::Infix, PrecAnd, Assoc::Left, BinaryOp::And, &Compiler::binary},
    {TokenKind::KwNot, Fixity::Prefix, PrecNot, Assoc::Right, {}, &Compiler::logicalNot},
    {TokenKind::Equal, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Eq, &Compiler::binary},
    {TokenKind::NotEqual, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Ne, &Compiler::binary},
    {TokenKind::Less, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Lt, &Compiler::binary},
    {TokenKind::Greater, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Gt, &Compiler::binary},
    {TokenKind::LessEqual, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Le,
        &Compiler::binary},
    {TokenKind::GreaterEqual, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Ge,
        &Compiler::binary},
    {TokenKind::KwIs, Fixity::Infix, PrecCompare, Assoc::Left, BinaryOp::Is, &Compiler::binary},
    {TokenKind::Ampersand, Fixity::Infix, PrecConcat, Assoc::Left, BinaryOp::Concat,
        &Compiler::binary},
    {TokenKind::Plus, Fixity::Infix, PrecAdd, Assoc::Left, BinaryOp::Add, &Compiler::binary},
    {TokenKind::Minus, Fixity::Infix, PrecAdd, Assoc::Left, BinaryOp::Sub, &Compiler::binary},
    {TokenKind::KwMod, Fixity::Infix, PrecMod, Assoc::Left, BinaryOp::Mod, &Compiler::binary},
    {TokenKind::Backslash, Fixity::Infix, PrecIntDiv, Assoc::Left, BinaryOp::IntDiv,
        &Compiler::binary},
    {TokenKind::Star, Fixity::Infix, PrecMul, Assoc::Left, BinaryOp::Mul, &Compiler::binary},
    {TokenKind::Slash, Fixity::Infix, PrecMul, Assoc::Left, BinaryOp::Div, &Compiler::binary},
    // ^ associates to the left too: 2^3^2 is 64.
    {TokenKind::Caret, Fixity::Infix, PrecPow, Assoc::Left, BinaryOp::Pow, &Compiler::binary},
    // A sign takes another sign or a primary, nothing looser.
    {TokenKind::Minus, Fixity::Prefix, PrecUnary, Assoc::Right, {}, &Compiler::sign},
    {TokenKind::Plus, Fixity::Prefix, PrecUnary, Assoc::Right, {}, &Compiler::sign},
};

// Error must stay the last TokenKind, or the tables below would be too short for the kinds after
// it.
constexpr size_t kTokenKinds = size_t(TokenKind::Error) + 1;
using RuleIndex = std::array<const OperatorRule*, kTokenKinds>;

// Turns the rows into a direct lookup by token kind, with null where a token has no rule of this
// fixity. Two rows with the same token and fixity would leave just the later one in effect.
constexpr RuleIndex indexRules(Fixity fixity)
{
    RuleIndex index{};
    for (const OperatorRule& rule : kOperators)
        if (rule.fixity == fixity)
            index[size_t(rule.token)] = &rule;
    return index;
}

constexpr RuleIndex kPrefixRules = indexRules(Fixity::Prefix);
constexpr RuleIndex kInfixRules = indexRules(Fixity::Infix);

// Parses one operand, then keeps applying infix operators of at least minPrec to everything
// emitted since start. For 1+2*3, + reads its right side at level 10; * is 12, so it is taken
// there and the code becomes 1 2 3 * +.
Status Compiler::expression(int minPrec)
{
    if (Status s = enter(); !s)
        return s;
    const size_t start = m_program.code.size();
    // minPrec is not applied to a prefix operator, since an operand must begin here anyway. That
    // is what allows 2^-1, although ^ asks for an operand that binds tighter than itself.
    if (const OperatorRule* prefix = kPrefixRules[size_t(m_token.kind)]) {
        if (Status s = (this->*prefix->handler)(*prefix, start); !s)
            return s;
    } else if (Status s = primary(); !s) {
        return s;
    }
    for (;;) {
        const OperatorRule* rule = kInfixRules[size_t(m_token.kind)];
        // The token stays unconsumed for the caller, be it a looser operator, a comma, a closing
        // parenthesis or the end.
        if (!rule || rule->prec < minPrec)
            break;
        if (Status s = (this->*rule->handler)(*rule, start); !s)
            return s;
    }
    --m_nesting;
    return {};
}

Status Compiler::binary(const OperatorRule& rule, size_t leftStart)
{
    const bool leftLiteral = isLiteral(leftStart);
    if (Status s = advance(); !s)
        return s;
    const size_t rightStart = m_program.code.size();
    if (Status s = operand(rule); !s)
        return s;
    const bool rightLiteral = isLiteral(rightStart);
    uint16_t flags = uint16_t((leftLiteral ? LeftLiteral : 0) | (rightLiteral ? RightLiteral : 0));
    // A constant right operand is read where it is kept: one instruction and one copy less.
    if (m_program.code.size() == rightStart + 1 && m_program.code.back().op == OpCode::PushConst) {
        const uint32_t constant = m_program.code.back().operand;
        m_program.code.pop_back();
        --m_depth;
        emit({OpCode::BinaryConst, uint8_t(rule.op), flags, constant}, 0);
        return {};
    }
    emit({OpCode::Binary, uint8_t(rule.op), flags, 0}, -1);
    return {};
}

Status Compiler::sign(const OperatorRule& rule, size_t)
{
    if (Status s = advance(); !s)
        return s;
    // A run of signs counts double toward the nesting limit.
    if (Status s = enter(); !s)
        return s;
    const size_t start = m_program.code.size();
    if (Status s = operand(rule); !s)
        return s;
    --m_nesting;
    // A plus emits nothing and converts nothing: +"5" stays text.
    if (rule.token == TokenKind::Plus)
        return {};
    // A negated constant is folded, but it is an expression now, no literal: "abc" = -5 compares
    // by kind, where "abc" = 5 converts the text.
    Instr& last = m_program.code.back();
    // Folds a lone constant: -(1+2) is more than one instruction and gets a Negate, as does a
    // slot, whose value is unknown here. With --5 the inner sign leaves one constant, so the outer
    // one folds it again.
    if (m_program.code.size() == start + 1 && last.op == OpCode::PushConst &&
        m_program.constants[last.operand].isNumeric()) {
        PlainContext fold;
        // When the negation fails, control falls through to Negate and the outcome is left to run
        // time.
        if (applyNegate(fold, m_program.constants[last.operand])) {
            last.flags &= uint8_t(~kLiteralConst);
            return {};
        }
    }
    emit({OpCode::Negate}, 0);
    return {};
}

// Its operand is read at PrecNot, so it takes in comparisons and another Not but stops before And.
// Constants are not folded here.
Status Compiler::logicalNot(const OperatorRule& rule, size_t)
{
    if (Status s = advance(); !s)
        return s;
    if (Status s = operand(rule); !s)
        return s;
    emit({OpCode::Not}, 0);
    return {};
}

} // namespace

Status compileExpression(std::u16string_view text, const NameTable& names, Program& program)
{
    Compiler compiler(text, names, program);
    return compiler.run();
}

bool compileWithSlots(std::u16string_view text, std::span<const uint32_t> slots,
    const NameTable& names, Program& program)
{
    Compiler compiler(text, names, program, slots);
    return compiler.run() && compiler.slotsFilled();
}

} // namespace script
