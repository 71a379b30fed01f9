// Tokens keep their kind, position and length; numbers carry their literal subtype.
#include "base/engine/Lexer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace script;

namespace {

struct Tok {
    TokenKind kind;
    uint32_t pos;
    uint32_t length;
};

std::vector<Tok> lex(std::u16string_view text)
{
    Lexer lexer(text);
    std::vector<Tok> out;
    for (;;) {
        Token t = lexer.next();
        out.push_back({t.kind, t.pos, t.length});
        if (t.kind == TokenKind::End || t.kind == TokenKind::Error)
            return out;
    }
}

} // namespace

TEST(Lexer, TokensKeepPositionAndLength)
{
    struct Row {
        const char* name;
        std::u16string_view text;
        std::vector<Tok> want;
    };
    const Row rows[] = {
        {"equation", u"72 Xor 7",
            {{TokenKind::Number, 0, 2}, {TokenKind::KwXor, 3, 3}, {TokenKind::Number, 7, 1},
                {TokenKind::End, 8, 0}}},
        {"string keeps its inner text", u"Asc(\"a\"\"b\")",
            {{TokenKind::Name, 0, 3}, {TokenKind::LParen, 3, 1}, {TokenKind::String, 5, 4},
                {TokenKind::RParen, 10, 1}, {TokenKind::End, 11, 0}}},
        {"two-character operators", u"<><=>=",
            {{TokenKind::NotEqual, 0, 2}, {TokenKind::LessEqual, 2, 2},
                {TokenKind::GreaterEqual, 4, 2}, {TokenKind::End, 6, 0}}},
        {"two-character operators the other way round", u"><=<=>",
            {{TokenKind::NotEqual, 0, 2}, {TokenKind::LessEqual, 2, 2},
                {TokenKind::GreaterEqual, 4, 2}, {TokenKind::End, 6, 0}}},
        {"a pair takes two characters, no more", u"=<>",
            {{TokenKind::LessEqual, 0, 2}, {TokenKind::Greater, 2, 1}, {TokenKind::End, 3, 0}}},
        {"apart they stay two operators", u"= >",
            {{TokenKind::Equal, 0, 1}, {TokenKind::Greater, 2, 1}, {TokenKind::End, 3, 0}}},
        {"hex with Long suffix", u"&HFF& &O7",
            {{TokenKind::Number, 0, 5}, {TokenKind::Number, 6, 3}, {TokenKind::End, 9, 0}}},
        {"ampersand alone", u"a & b",
            {{TokenKind::Name, 0, 1}, {TokenKind::Ampersand, 2, 1}, {TokenKind::Name, 4, 1},
                {TokenKind::End, 5, 0}}},
        {"date literal", u"#1/2/2003#", {{TokenKind::DateLiteral, 1, 8}, {TokenKind::End, 10, 0}}},
        {"line break ends the text", u"1\n2", {{TokenKind::Number, 0, 1}, {TokenKind::End, 1, 0}}},
        {"statement word", u"Dim", {{TokenKind::Reserved, 0, 3}, {TokenKind::End, 3, 0}}},
        {"keywords in any case", u"nOT mod",
            {{TokenKind::KwNot, 0, 3}, {TokenKind::KwMod, 4, 3}, {TokenKind::End, 7, 0}}},
        {"unterminated string", u"1 & \"ab",
            {{TokenKind::Number, 0, 1}, {TokenKind::Ampersand, 2, 1}, {TokenKind::Error, 4, 0}}},
        {"invalid character", u"1 ? 2", {{TokenKind::Number, 0, 1}, {TokenKind::Error, 2, 0}}},
    };
    for (const auto& r : rows) {
        auto got = lex(r.text);
        ASSERT_EQ(got.size(), r.want.size()) << r.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, r.want[i].kind) << r.name << " token " << i;
            EXPECT_EQ(got[i].pos, r.want[i].pos) << r.name << " token " << i;
            EXPECT_EQ(got[i].length, r.want[i].length) << r.name << " token " << i;
        }
    }
}

TEST(Lexer, NumbersCarryTheirLiteralSubtype)
{
    struct Row {
        std::u16string_view text;
        Type type;
        double value;
    };
    const Row rows[] = {
        {u"32767", Type::Integer, 32767},
        {u"32768", Type::Long, 32768},
        {u"2147483648", Type::Double, 2147483648.0},
        {u"123456789012345678901", Type::Double, 123456789012345678901.0},
        {u"1.0", Type::Double, 1},
        {u"2e3", Type::Double, 2000},
        {u"&HFFFF", Type::Integer, -1},
        {u"&H8000", Type::Integer, -32768},
        {u"&HFFFF&", Type::Long, 65535},
        {u"&HFFFFFFFF&", Type::Integer, -1},
        {u"&H80000000", Type::Long, -2147483648.0},
        {u"&O177777", Type::Integer, -1},
    };
    for (const auto& r : rows) {
        Lexer lexer(r.text);
        Token t = lexer.next();
        ASSERT_EQ(t.kind, TokenKind::Number) << std::string(r.text.begin(), r.text.end());
        EXPECT_EQ(t.numberType, r.type) << std::string(r.text.begin(), r.text.end());
        EXPECT_DOUBLE_EQ(t.number, r.value) << std::string(r.text.begin(), r.text.end());
    }
}
