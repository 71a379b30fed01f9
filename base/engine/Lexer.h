// Splits an expression text into tokens that keep their position and length.
#pragma once

#include "base/engine/Error.h"
#include "base/engine/Value.h"

#include <cstdint>
#include <string_view>

namespace script {

enum class TokenKind : uint8_t {
    End, // end of the text, or of the first line when more follows
    Number,
    String, // the text between the quotes, "" not yet folded
    DateLiteral,
    Name,
    LParen,
    RParen,
    Comma,
    Dot,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Ampersand,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    // Keywords
    KwAnd,
    KwOr,
    KwNot,
    KwXor,
    KwEqv,
    KwImp,
    KwMod,
    KwIs,
    KwTrue,
    KwFalse,
    KwEmpty,
    KwNull,
    KwNothing,
    Reserved, // a statement keyword, which no expression may use
    Error,
};

struct Token {
    TokenKind kind = TokenKind::End;
    uint32_t pos = 0;
    uint32_t length = 0;
    // A Number's value and subtype (Integer, Long or Double).
    Type numberType = Type::Empty;
    double number = 0;
    // For Error: the compilation error found at pos.
    ErrorCode error = ErrorCode::SyntaxError;
};

class Lexer {
public:
    explicit Lexer(std::u16string_view text) : m_text(text) {}

    Token next();
    // After an End token: true when only blanks, line breaks and comments follow.
    bool restIsBlank() const;
    std::u16string_view text() const { return m_text; }
    std::u16string_view slice(const Token& t) const { return m_text.substr(t.pos, t.length); }

private:
    Token comparison(uint32_t start);
    Token number(uint32_t start);
    Token radixNumber(uint32_t start);
    Token word(uint32_t start);
    Token make(TokenKind kind, uint32_t start) const;
    Token fail(ErrorCode code, uint32_t start) const;

    std::u16string_view m_text;
    uint32_t m_pos = 0;
};

// Folds "" inside a string token's text.
std::u16string unquote(std::u16string_view inner);

} // namespace script
