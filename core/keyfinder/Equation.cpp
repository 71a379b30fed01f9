// The inverse equations' text and their order of simplicity.
#include "core/keyfinder/Equation.h"

namespace keyfinder {

namespace {

std::u16string number(int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// " - 5", " + 5", or nothing for 0.
std::u16string minusTerm(int64_t n)
{
    if (n == 0)
        return {};
    return (n > 0 ? u" - " : u" + ") + number(n > 0 ? n : -n);
}

uint64_t magnitude(int64_t n) { return uint64_t(n < 0 ? -n : n); }

// Every occurrence of `token` in `text` replaced by `by`.
std::u16string replaced(std::u16string text, std::u16string_view token, std::u16string_view by)
{
    for (size_t at = text.find(token); at != std::u16string::npos;
         at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}

} // namespace

std::u16string Equation::text() const
{
    std::u16string out = familyText();
    if (firstIndex != 0)
        out = replaced(std::move(out), u"%INDEX%", u"(%INDEX%" + minusTerm(firstIndex) + u")");
    if (!code.empty())
        out = replaced(std::move(out), u"%CHARCODE%", code);
    return out;
}

std::u16string Equation::keyText() const
{
    std::u16string list;
    for (const uint8_t k : key)
        list += (list.empty() ? u"" : u", ") + number(k);
    return u"Array(" + list + u")(%INDEX% Mod " + number(int64_t(key.size())) + u")";
}

std::u16string Equation::familyText() const
{
    const std::u16string code = u"%CHARCODE%";
    switch (family) {
    case Family::Identity: return code;
    case Family::Shift: return code + minusTerm(offset);
    case Family::Xor: return code + u" Xor " + number(offset);
    case Family::Affine:
        if (offset == 0)
            return code + u" \\ " + number(factor);
        return u"(" + code + minusTerm(offset) + u") \\ " + number(factor);
    case Family::PositionXor: return code + u" Xor (%INDEX% Mod 256)";
    case Family::PositionShift: {
        std::u16string step = u"%INDEX%";
        if (magnitude(factor) != 1)
            step = number(int64_t(magnitude(factor))) + u" * " + step;
        return code + (factor > 0 ? u" - " : u" + ") + step + minusTerm(offset);
    }
    case Family::RepeatingXor: return code + u" Xor " + keyText();
    case Family::Rotate: {
        const std::u16string x =
            offset == 0 ? code : u"(" + code + u" Xor " + number(offset) + u")";
        return u"((" + x + u" \\ " + number(int64_t(1) << factor) + u") Or ((" + x + u" * " +
            number(int64_t(1) << (8 - factor)) + u") Mod 256))";
    }
    case Family::RepeatingAdd:
        if (factor == 1)
            return u"(" + code + u" - " + keyText() + u" + 256) Mod 256";
        return code + u" - " + keyText();
    case Family::AddXor: return u"(" + code + u" Xor " + number(offset) + u")" + minusTerm(factor);
    case Family::XorAdd: return u"(" + code + minusTerm(offset) + u") Xor " + number(factor);
    }
    return code;
}

uint64_t Equation::complexity() const
{
    // The family first, then the size of the key.
    uint64_t detail = 0;
    switch (family) {
    case Family::Identity:
    case Family::PositionXor: break;
    case Family::Shift:
    case Family::Xor: detail = magnitude(offset); break;
    case Family::Affine:
    case Family::PositionShift: detail = magnitude(factor) << 24 | magnitude(offset); break;
    case Family::RepeatingXor:
    case Family::RepeatingAdd: detail = key.size(); break;
    case Family::Rotate:
    case Family::AddXor:
    case Family::XorAdd: detail = uint64_t(factor) << 24 | uint64_t(offset); break;
    }
    return uint64_t(family) << 56 | detail;
}

int64_t encode(const Equation& equation, int64_t c, int64_t i)
{
    i -= equation.firstIndex;
    switch (equation.family) {
    case Family::Identity: return c;
    case Family::Shift: return c + equation.offset;
    case Family::Xor: return c ^ equation.offset;
    case Family::Affine: return equation.factor * c + equation.offset;
    case Family::PositionXor: return c ^ (i & 255);
    case Family::PositionShift: return c + equation.factor * i + equation.offset;
    case Family::RepeatingXor: return c ^ equation.key[size_t(i % int64_t(equation.key.size()))];
    case Family::Rotate: return rotateRight(c, 8 - equation.factor) ^ equation.offset;
    case Family::RepeatingAdd: {
        const int64_t x = c + equation.key[size_t(i % int64_t(equation.key.size()))];
        return equation.factor == 1 ? x & 255 : x;
    }
    case Family::AddXor: return (c + equation.factor) ^ equation.offset;
    case Family::XorAdd: return (c ^ equation.factor) + equation.offset;
    }
    return c;
}

} // namespace keyfinder
