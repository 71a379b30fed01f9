// Precedence-climbing compiler from expression text to stack-machine code.
#include "base/engine/Compiler.h"

#include "base/engine/Dates.h"
#include "base/engine/Lexer.h"
#include "base/engine/Operators.h"
#include "base/engine/builtins/BuiltinRegistry.h"
#include "base/engine/builtins/Constants.h"

#include <limits>

namespace script {

namespace {

// Binding powers, loosest first; unary minus binds tighter than ^, so -3^2 is 9.
enum Prec : int {
    PrecImp = 1,
    PrecEqv,
    PrecXor,
    PrecOr,
    PrecAnd,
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

struct InfixRule {
    int prec;
    BinaryOp op;
};

// The infix rule of a token, prec 0 when it is no binary operator.
InfixRule infixRule(TokenKind k)
{
    switch (k) {
    case TokenKind::KwImp: return {PrecImp, BinaryOp::Imp};
    case TokenKind::KwEqv: return {PrecEqv, BinaryOp::Eqv};
    case TokenKind::KwXor: return {PrecXor, BinaryOp::Xor};
    case TokenKind::KwOr: return {PrecOr, BinaryOp::Or};
    case TokenKind::KwAnd: return {PrecAnd, BinaryOp::And};
    case TokenKind::Equal: return {PrecCompare, BinaryOp::Eq};
    case TokenKind::NotEqual: return {PrecCompare, BinaryOp::Ne};
    case TokenKind::Less: return {PrecCompare, BinaryOp::Lt};
    case TokenKind::Greater: return {PrecCompare, BinaryOp::Gt};
    case TokenKind::LessEqual: return {PrecCompare, BinaryOp::Le};
    case TokenKind::GreaterEqual: return {PrecCompare, BinaryOp::Ge};
    case TokenKind::KwIs: return {PrecCompare, BinaryOp::Is};
    case TokenKind::Ampersand: return {PrecConcat, BinaryOp::Concat};
    case TokenKind::Plus: return {PrecAdd, BinaryOp::Add};
    case TokenKind::Minus: return {PrecAdd, BinaryOp::Sub};
    case TokenKind::KwMod: return {PrecMod, BinaryOp::Mod};
    case TokenKind::Backslash: return {PrecIntDiv, BinaryOp::IntDiv};
    case TokenKind::Star: return {PrecMul, BinaryOp::Mul};
    case TokenKind::Slash: return {PrecMul, BinaryOp::Div};
    case TokenKind::Caret: return {PrecPow, BinaryOp::Pow};
    default: return {0, BinaryOp::Add};
    }
}

class Compiler {
public:
    Compiler(std::u16string_view text, Program& program) : m_lexer(text), m_program(program) {}

    std::optional<Error> run()
    {
        m_program.clear();
        if (!advance())
            return m_error;
        if (m_token.kind == TokenKind::End && m_lexer.restIsBlank()) {
            emit({OpCode::PushEmpty});
            return std::nullopt;
        }
        bool literal;
        if (!expression(PrecImp, literal))
            return m_error;
        if (m_token.kind != TokenKind::End || !m_lexer.restIsBlank())
            return syntaxError(ErrorCode::ExpectedEndOfStatement);
        return std::nullopt;
    }

private:
    bool advance()
    {
        if (++m_tokens > kMaxTokens) {
            m_error = runtimeError(ErrorCode::OutOfMemory);
            return false;
        }
        m_token = m_lexer.next();
        if (m_token.kind == TokenKind::Error) {
            m_error = syntaxError(m_token.error);
            return false;
        }
        return true;
    }

    bool failSyntax(ErrorCode code)
    {
        m_error = syntaxError(code);
        return false;
    }

    void emit(Instr in, int stackEffect = 1)
    {
        m_program.code.push_back(in);
        m_depth += stackEffect;
        if (m_depth > int(m_program.maxStack))
            m_program.maxStack = uint32_t(m_depth);
    }

    void pushConstant(Value v)
    {
        m_program.constants.push_back(std::move(v));
        emit({OpCode::PushConst, 0, 0, uint32_t(m_program.constants.size() - 1)});
    }

    bool enter()
    {
        if (++m_nesting > kMaxNesting) {
            m_error = runtimeError(ErrorCode::OutOfStackSpace);
            return false;
        }
        return true;
    }

    bool expression(int minPrec, bool& literal)
    {
        if (!enter())
            return false;
        if (!prefix(literal))
            return false;
        for (;;) {
            InfixRule rule = infixRule(m_token.kind);
            if (rule.prec == 0 || rule.prec < minPrec)
                break;
            if (!advance())
                return false;
            bool rightLiteral;
            // Every binary operator associates to the left, ^ included.
            if (!expression(rule.prec + 1, rightLiteral))
                return false;
            uint16_t flags =
                uint16_t((literal ? LeftLiteral : 0) | (rightLiteral ? RightLiteral : 0));
            emit({OpCode::Binary, uint8_t(rule.op), flags, 0}, -1);
            literal = false;
        }
        --m_nesting;
        return true;
    }

    bool prefix(bool& literal)
    {
        literal = false;
        const Token t = m_token;
        switch (t.kind) {
        case TokenKind::Number:
            if (!advance())
                return false;
            literal = true;
            if (t.numberType == Type::Integer)
                pushConstant(Value::integer(int16_t(t.number)));
            else if (t.numberType == Type::Long)
                pushConstant(Value::longValue(int32_t(t.number)));
            else
                pushConstant(Value::doubleValue(t.number));
            return true;
        case TokenKind::String:
            if (!advance())
                return false;
            literal = true;
            pushConstant(Value::string(unquote(m_lexer.slice(t))));
            return true;
        case TokenKind::DateLiteral: {
            auto serial = parseDateText(m_lexer.slice(t));
            if (!serial)
                return failSyntax(ErrorCode::SyntaxError);
            if (!advance())
                return false;
            literal = true;
            pushConstant(Value::date(*serial));
            return true;
        }
        case TokenKind::KwTrue:
        case TokenKind::KwFalse:
            if (!advance())
                return false;
            literal = true;
            pushConstant(Value::boolean(t.kind == TokenKind::KwTrue));
            return true;
        case TokenKind::KwEmpty:
            if (!advance())
                return false;
            emit({OpCode::PushEmpty});
            return true;
        case TokenKind::KwNull:
            if (!advance())
                return false;
            pushConstant(Value::null());
            return true;
        case TokenKind::KwNothing:
            if (!advance())
                return false;
            pushConstant(Value::nothing());
            if (m_token.kind == TokenKind::Dot)
                return member(ErrorCode::ObjectNotSet, {}, literal);
            return true;
        case TokenKind::LParen: {
            if (!advance() || !expression(PrecImp, literal))
                return false;
            if (m_token.kind != TokenKind::RParen)
                return failSyntax(ErrorCode::ExpectedCloseParen);
            if (!advance())
                return false;
            return postfix(literal);
        }
        case TokenKind::Minus:
        case TokenKind::Plus: {
            if (!advance() || !enter())
                return false;
            // The operand of a sign: another sign or a primary, nothing looser.
            bool operandLiteral;
            if (!expression(PrecUnary, operandLiteral))
                return false;
            --m_nesting;
            if (t.kind == TokenKind::Plus) {
                literal = operandLiteral;
                return true;
            }
            Instr& last = m_program.code.back();
            if (operandLiteral && last.op == OpCode::PushConst &&
                m_program.constants[last.operand].isNumeric()) {
                Value& v = m_program.constants[last.operand];
                PlainContext fold;
                Error ignored;
                if (applyNegate(fold, v, ignored)) {
                    literal = true;
                    return true;
                }
            }
            emit({OpCode::Negate}, 0);
            return true;
        }
        case TokenKind::KwNot: {
            if (!advance())
                return false;
            bool operandLiteral;
            if (!expression(PrecCompare, operandLiteral))
                return false;
            emit({OpCode::Not}, 0);
            return true;
        }
        case TokenKind::Name: return name(literal);
        default: return failSyntax(ErrorCode::SyntaxError);
        }
    }

    bool name(bool& literal)
    {
        const Token t = m_token;
        const std::u16string_view text = m_lexer.slice(t);
        if (!advance())
            return false;
        if (const Builtin* b = findBuiltin(text)) {
            uint32_t argc = 0;
            if (m_token.kind == TokenKind::LParen && !arguments(argc))
                return false;
            uint16_t index = builtinIndex(b);
            emit({OpCode::Call, 0, index, argc}, 1 - int(argc));
            return postfix(literal);
        }
        if (const Value* c = findConstant(text)) {
            pushConstant(*c);
            literal = true;
            if (m_token.kind == TokenKind::LParen || m_token.kind == TokenKind::Dot)
                return postfix(literal);
            return true;
        }
        if (m_token.kind == TokenKind::LParen) {
            uint32_t argc = 0;
            if (!arguments(argc))
                return false;
            // Calling an undeclared variable indexes Empty, a type mismatch naming it.
            failWith(ErrorCode::TypeMismatch, text, argc);
            return postfix(literal);
        }
        emit({OpCode::PushEmpty});
        if (m_token.kind == TokenKind::Dot)
            return member(ErrorCode::ObjectRequired, text, literal);
        return true;
    }

    void failWith(ErrorCode code, std::u16string_view detail, uint32_t pops)
    {
        m_program.fails.push_back({code, std::u16string(detail)});
        emit({OpCode::Fail, 0, 0, uint32_t(m_program.fails.size() - 1)}, 1 - int(pops));
    }

    // a.b on a value that is no object: the member is parsed, then the use fails.
    bool member(ErrorCode code, std::u16string_view baseName, bool& literal)
    {
        while (m_token.kind == TokenKind::Dot) {
            if (!advance())
                return false;
            if (m_token.kind != TokenKind::Name &&
                !(m_token.kind >= TokenKind::KwAnd && m_token.kind <= TokenKind::Reserved))
                return failSyntax(ErrorCode::ExpectedIdentifier);
            if (!advance())
                return false;
            uint32_t argc = 0;
            if (m_token.kind == TokenKind::LParen && !arguments(argc))
                return false;
            failWith(code, baseName, argc + 1);
        }
        literal = false;
        return true;
    }

    // Indexing of a call's or a parenthesised value's result: Split(...)(1).
    bool postfix(bool& literal)
    {
        while (m_token.kind == TokenKind::LParen || m_token.kind == TokenKind::Dot) {
            literal = false;
            if (m_token.kind == TokenKind::Dot)
                return member(ErrorCode::ObjectRequired, {}, literal);
            uint32_t argc = 0;
            if (!arguments(argc))
                return false;
            emit({OpCode::Index, 0, 0, argc}, -int(argc));
        }
        return true;
    }

    bool arguments(uint32_t& argc)
    {
        // m_token is '('.
        if (!enter() || !advance())
            return false;
        argc = 0;
        if (m_token.kind == TokenKind::RParen) {
            --m_nesting;
            return advance();
        }
        for (;;) {
            if (m_token.kind == TokenKind::Comma || m_token.kind == TokenKind::RParen) {
                emit({OpCode::PushMissing});
            } else {
                bool literal;
                if (!expression(PrecImp, literal))
                    return false;
            }
            if (++argc > 0xFFFF) {
                m_error = runtimeError(ErrorCode::OutOfStackSpace);
                return false;
            }
            if (m_token.kind == TokenKind::Comma) {
                if (!advance())
                    return false;
                continue;
            }
            if (m_token.kind != TokenKind::RParen)
                return failSyntax(ErrorCode::ExpectedCloseParen);
            --m_nesting;
            return advance();
        }
    }

    uint16_t builtinIndex(const Builtin* b)
    {
        for (size_t i = 0; i < m_program.builtins.size(); ++i)
            if (m_program.builtins[i] == b)
                return uint16_t(i);
        m_program.builtins.push_back(b);
        return uint16_t(m_program.builtins.size() - 1);
    }

    Lexer m_lexer;
    Program& m_program;
    Token m_token;
    std::optional<Error> m_error;
    int m_nesting = 0;
    int m_depth = 0;
    uint32_t m_tokens = 0;
};

} // namespace

std::optional<Error> compileExpression(std::u16string_view text, Program& program)
{
    Compiler compiler(text, program);
    return compiler.run();
}

} // namespace script
