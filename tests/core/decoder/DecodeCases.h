// The decode cases that the decoding answers, and the window and the command line alike.
#pragma once

#include "core/decoder/Decoding.h"

#include <string_view>

namespace decoder::testing {

using namespace std::literals;

// One decode request with the text and the end it must give. The views own nothing; the table
// below points them at literals, which live as long as the program, and a row built from a
// temporary string would dangle.
struct DecodeCase {
    const char* name;
    // A literal with a NUL inside needs the sv suffix, because a view made from a plain pointer
    // stops at the first NUL.
    std::u16string_view text;
    std::u16string_view separator;
    // Empty, or the code token alone in either case, selects direct mode, where an element must
    // itself be a number: "60+5" adds nothing. Anything more, even parentheses around the token,
    // is evaluated, and "60+5" gives 65, "A".
    std::u16string_view equation;
    // Holds only the characters of the elements that succeeded; a failed, empty or out-of-range
    // element leaves no mark here. It is empty in each row that ends other than Done.
    std::u16string_view decoded;
    // Rows that leave this out expect Done, which also covers lists where single elements fail or
    // where all are empty.
    DecodeEnd end = DecodeEnd::Done;
};

// An empty separator is reported ahead of a bad equation, and a missing code token only once a
// non-empty element is reached, so ",," with "X" still ends as Done. The index counts from 0 and
// includes empty elements: in "72,,107" the last is 107 - 2 = 105, "i". Tokens are replaced as
// text, so 7 at index 0 becomes "70", "F". Blanks stay while outer line breaks go: " 12 " has
// length 4, and 4 + 70 is "J". The NUL separator row splits its literal because "\0105" would read
// as the octal escape \010 and a 5.
inline const DecodeCase kDecodeCases[] = {
    {"a space is a valid separator", u"72 105", u" ", u"%CHARCODE%", u"Hi"},
    {"separator absent empties the preview", u"65", u",", u"%CHARCODE%", u"",
        DecodeEnd::SeparatorNotFound},
    {"direct mode", u"72,101,108,108,111", u",", u"%CHARCODE%", u"Hello"},
    {"empty equation is direct mode", u"72,101,108,108,111", u",", u"", u"Hello"},
    {"token in lower case is direct mode", u"72,101,108,108,111", u",", u"%charcode%", u"Hello"},
    {"spaces around a number are ignored", u"72, 105", u",", u"%CHARCODE%", u"Hi"},
    {"empty elements add nothing", u"72,,105,", u",", u"%CHARCODE%", u"Hi"},
    {"empty elements are skipped in evaluation", u"72,,105,", u",", u"%CHARCODE%+0", u"Hi"},
    {"direct mode does not evaluate", u"60+5,66", u",", u"%CHARCODE%", u"B"},
    {"evaluation mode", u"60+5,66", u",", u"(%CHARCODE%)", u"AB"},
    {"hexadecimal text", u"&H48,&H69", u",", u"%CHARCODE%", u"Hi"},
    {"equation minus one", u"73,106", u",", u"%CHARCODE%-1", u"Hi"},
    {"every occurrence replaced", u"36,36", u",", u"%CHARCODE%+%CHARCODE%", u"HH"},
    {"halves round to even", u"131,133", u",", u"%CHARCODE%/2", u"BB"},
    {"division by zero adds nothing", u"10,0,8", u",", u"720/%CHARCODE%", u"HZ"},
    {"codes outside 0 to 255 add nothing", u"72,300,-1,105", u",", u"%CHARCODE%", u"Hi"},
    {"equation without token", u"65,66", u",", u"X", u"", DecodeEnd::NoToken},
    {"all elements empty: no message", u",,", u",", u"X", u""},

    {"empty separator", u"72,105", u"", u"%CHARCODE%", u"", DecodeEnd::EmptySeparator},
    {"empty separator wins over a bad equation", u"", u"", u"X", u"", DecodeEnd::EmptySeparator},
    {"empty text", u"", u",", u"%CHARCODE%", u"", DecodeEnd::SeparatorNotFound},
    {"separator longer than the text", u"72", u"72,105", u"%CHARCODE%", u"",
        DecodeEnd::SeparatorNotFound},
    {"separator is case-sensitive", u"72x105", u"X", u"%CHARCODE%", u"",
        DecodeEnd::SeparatorNotFound},
    {"multi-character separator", u"72, 105, 33", u", ", u"%CHARCODE%", u"Hi!"},
    {"separator occurrences do not overlap", u"72aaa105", u"aa", u"%CHARCODE%", u"H"},
    {"line break separator with trailing line break", u"72\r\n105\r\n", u"\r\n", u"%CHARCODE%",
        u"Hi"},
    {"last element keeps its character before a line break", u"72,105\n", u",", u"%CHARCODE%",
        u"Hi"},
    {"tabs around a number", u"\t72\t,105", u",", u"%CHARCODE%", u"Hi"},
    {"NUL and euro sign", u"0,128", u",", u"%CHARCODE%", u"\0\u20AC"sv},
    {"NUL inside an element drops it", u"72\0,105"sv, u",", u"%CHARCODE%", u"i"},
    {"NUL as separator",
        u"72\0"
        u"105"sv,
        u"\0"sv, u"%CHARCODE%", u"Hi"},
    {"huge numbers add nothing", u"72,99999999999999999999,1e308,&HFFFFFFFFF,105", u",",
        u"%CHARCODE%", u"Hi"},
    {"equation of spaces lacks the token", u"65", u"5", u"  ", u"", DecodeEnd::NoToken},
    {"equation message before any character", u",65,66", u",", u"x", u"", DecodeEnd::NoToken},
    {"lower-case token in an equation", u"73,106", u",", u"%charcode%-1", u"Hi"},
    {"equation evaluated in upper case", u"1,2", u",", u"%charcode%+asc(\"a\")-1", u"AB"},
    {"Xor equation", u"79,110", u",", u"%charcode% xor 7", u"Hi"},
    {"element text keeps its spaces", u"72, 105", u",", u"%CHARCODE%+0", u"Hi"},
    {"text result read as a number", u"2,9", u",", u"\"7\" & %CHARCODE%", u"HO"},
    {"failed evaluation drops only its element", u"73,x,106", u",", u"%CHARCODE%-1", u"Hi"},

    {"a wrapped list decodes whole in evaluation", u"73,106,34\n", u",", u"%CHARCODE%-1", u"Hi!"},
    {"line breaks before an element stay out of the equation", u"73,\r\n106,\r\n34", u",",
        u"%CHARCODE%-1", u"Hi!"},
    {"Unicode line breaks around an element", u"73,\u2028106\u2029,34", u",", u"%CHARCODE%-1",
        u"Hi!"},
    {"a four-line list with Xor", u"95,114,\n123,\n123,120\n,54\n", u",", u"%CHARCODE% Xor 23",
        u"Hello!"},
    {"blanks beside the line breaks are inserted", u"\r\n 12 \r\n,1", u",",
        u"Len(\"%CHARCODE%\")+70", u"JG"},
    {"a line break inside an element is inserted", u"73,1\n06", u",", u"%CHARCODE%-1", u"H"},
    {"a line continuation keeps its line break", u"73,106 _\n", u",", u"%CHARCODE%-1", u"Hi"},
    {"only the line break of a continuation is kept", u"73,106 _\r\n\r\n", u",", u"%CHARCODE%-1",
        u"Hi"},
    {"an element of blanks and line breaks is empty", u"72, \r\n ,105", u",", u"%CHARCODE%+0",
        u"Hi"},
    {"direct mode reads a wrapped list", u"72,\r\n105\r\n", u",", u"%CHARCODE%", u"Hi"},

    {"index counts every element, empty ones too", u"72,,107", u",", u"%CHARCODE% - %INDEX%",
        u"Hi"},
    {"index token in lower case", u"72,106", u",", u"%charcode%-%index%", u"Hi"},
    {"repeated elements differ by their index", u"72,72,72", u",", u"%CHARCODE%+%INDEX%", u"HIJ"},
    {"code and index side by side", u"7,10", u",", u"%CHARCODE%%INDEX%", u"Fe"},
    {"an element's own text is not searched for tokens", u"%INDEX%,", u",",
        u"Len(\"%CHARCODE%\")+65", u"H"},
    {"index without the code token", u"65,66", u",", u"%INDEX%+65", u"", DecodeEnd::NoToken},
    {"tokens found in one pass from the left", u"65,66", u",", u"%INDEX%CHARCODE%", u"",
        DecodeEnd::NoToken},
};

} // namespace decoder::testing
