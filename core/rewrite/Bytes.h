// The byte tests the rewriter's scanners share; scripts are read as bytes, ASCII rules only.
#pragma once

#include <cstddef>
#include <string_view>

namespace rewrite {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isBreak(char c) { return c == '\n' || c == '\r'; }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
inline bool isLetter(char c) { return lower(c) >= 'a' && lower(c) <= 'z'; }

// A byte of a name in the script languages: `$` starts PHP and PowerShell variables and is part
// of JavaScript names; any byte from 0x80 may belong to a name in UTF-8 or Windows-1252.
inline bool isNameByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
        u == '$' || u >= 0x80;
}

// `text` equals `lowerName` (written in lower case) in any letter case.
inline bool sameWord(std::string_view text, std::string_view lowerName)
{
    if (text.size() != lowerName.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lowerName[i])
            return false;
    return true;
}

} // namespace rewrite
