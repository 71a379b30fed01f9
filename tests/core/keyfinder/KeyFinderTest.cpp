// Find the equation through the real decoder: every family's first equation, run by Decode,
// gives the text back exactly.
#include "core/keyfinder/KeyFinder.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/Decoding.h"
#include "core/keyfinder/ScriptText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using keyfinder::Equation;
using keyfinder::Family;

namespace {

// Encodes a known text with keys of different families, lets findEquations search for an equation
// from the codes alone, and runs the first candidate through the real decoder. Comparing decoded
// text rather than keys accepts any equation that restores the text exactly. The other tests cover
// input without usable numbers, an engine that cannot be created, and the formatting of previews
// and scores.
constexpr std::string_view kText =
    "Set-Content -Path $env:TEMP\\a.ps1 -Value \"Write-Host 'hi'\"\r\n"
    "The next line is prose, as a licence would be.\n";

// The codes of `text` under `key`, with `,` between them and an empty element after `gap`.
std::u16string encodedText(std::string_view text, const Equation& key, size_t gap = 0)
{
    std::string out;
    int64_t index = 0;
    for (size_t p = 0; p < text.size(); ++p) {
        if (p > 0)
            out += ',';
        // A gap of 0 means none. The empty element uses up an index as well, so keys that depend
        // on position go on from the next one.
        if (gap != 0 && p == gap) {
            out += ',';
            ++index;
        }
        out += std::to_string(keyfinder::encode(key, uint8_t(text[p]), index++));
    }
    return std::u16string(out.begin(), out.end());
}

// Widens byte by byte, which is right for ASCII such as kText but not for multi-byte characters.
std::u16string wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

TEST(FindEquations, FirstEquationDecodesEveryFamilyExactly)
{
    const Equation keys[] = {
        {},
        {Family::Shift, 1, 6000, {}},
        {Family::Shift, 1, -9, {}},
        {Family::Xor, 1, 255, {}},
        {Family::Xor, 1, 65535, {}},
        {Family::Affine, 5, 1000, {}},
        {Family::Affine, 4, -36, {}},
        {Family::PositionShift, 3, -20, {}},
        {Family::PositionXor, 1, 0, {}},
        {Family::RepeatingXor, 1, 0, {200, 1, 77}},
        {Family::RepeatingAdd, 1, 0, {200, 1, 77, 5}},
        {Family::RepeatingAdd, 0, 0, {2, 9}},
        {Family::AddXor, 200, 13},
        {Family::XorAdd, 1, 255},
        {Family::Rotate, 1, 0},
        {Family::Rotate, 7, 128},
    };
    const script::EngineFactory engines = script::defaultEngineFactory();
    for (const Equation& key : keys) {
        for (const size_t gap : {size_t(0), size_t(40)}) {
            const std::u16string encoded = encodedText(kText, key, gap);
            SCOPED_TRACE(std::string(encoded.begin(), encoded.begin() + 40));
            const auto result = keyfinder::findEquations(encoded, u",", engines);
            ASSERT_FALSE(result.candidates.empty());
            decoder::DecodeRequest request;
            request.separator = u",";
            request.equation = result.candidates.front().equation.text();
            EXPECT_EQ(decoder::Decoding::run(request, encoded, engines).text, wide(kText));
        }
    }
}

// A candidate is checked against every element, however far past the start the search read the
// first fault is, in hex as in decimal.
TEST(FindEquations, EveryElementOfALongInputIsChecked)
{
    const Equation key{Family::Xor, 1, 23, {}};
    std::string text;
    while (text.size() < 120000)
        text += kText;
    const script::EngineFactory engines = script::defaultEngineFactory();
    const std::u16string whole = encodedText(text, key);
    for (const bool hex : {false, true}) {
        std::u16string encoded = whole;
        if (hex) {
            encoded.clear();
            char code[8];
            for (const char c : text) {
                std::snprintf(code, sizeof code, "%s0x%02x", encoded.empty() ? "" : ",", c ^ 23);
                encoded += wide(code);
            }
        }
        SCOPED_TRACE(hex);
        const auto found = keyfinder::findEquations(encoded, u",", engines);
        ASSERT_FALSE(found.candidates.empty());
        EXPECT_TRUE(found.candidates.front().equation.text().ends_with(u" Xor 23"));
        // One code near the end that the key makes a control character.
        encoded += hex ? u",0x17" : u",23";
        for (const auto& candidate : keyfinder::findEquations(encoded, u",", engines).candidates)
            EXPECT_FALSE(candidate.equation.text().ends_with(u" Xor 23"));
    }
}

// A list copied from a script is wrapped: the line breaks beside the numbers stay out.
TEST(FindEquations, WrappedListFindsItsKey)
{
    const Equation key{Family::Xor, 1, 23, {}};
    std::u16string wrapped;
    size_t commas = 0;
    for (const char16_t c : encodedText(kText, key)) {
        wrapped.push_back(c);
        if (c == u',' && ++commas % 16 == 0)
            wrapped += commas % 32 == 0 ? u"\r\n" : u"\n";
    }
    const script::EngineFactory engines = script::defaultEngineFactory();
    const auto result = keyfinder::findEquations(wrapped, u",", engines);
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_EQ(result.candidates.front().equation.text(), u"%CHARCODE% Xor 23");
    decoder::DecodeRequest request;
    request.separator = u",";
    request.equation = result.candidates.front().equation.text();
    EXPECT_EQ(decoder::Decoding::run(request, wrapped, engines).text, wide(kText));
}

// The codes of `text` under `key`, each written by `write` (which gets the code), joined by
// `joiner`, with `lead` before the first.
std::u16string written(std::string_view text, const Equation& key, std::string (*write)(int64_t),
    std::string_view joiner, std::string_view lead = {})
{
    std::string out(lead);
    for (size_t p = 0; p < text.size(); ++p)
        out += (p > 0 ? std::string(joiner) : "") +
            write(keyfinder::encode(key, uint8_t(text[p]), int64_t(p)));
    return std::u16string(out.begin(), out.end());
}

std::string inBase(int64_t code, int base, size_t width)
{
    std::string digits;
    for (; code > 0 || digits.empty(); code /= base)
        digits.insert(digits.begin(), "0123456789abcdef"[code % base]);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string decimal(int64_t c) { return std::to_string(c); }
std::string hex(int64_t c) { return inBase(c, 16, 2); }
std::string upperHex(int64_t c)
{
    std::string h = inBase(c, 16, 2);
    for (char& d : h)
        d = char(std::toupper(uint8_t(d)));
    return h;
}
std::string octal(int64_t c) { return inBase(c, 8, 1); }
std::string unicodeEscape(int64_t c) { return inBase(c, 16, 4); }

TEST(FindEquations, ProposesTheSeparatorAndTheNotation)
{
    const Equation xor23{Family::Xor, 1, 23};
    const Equation byPosition{Family::PositionXor, 1, 0};
    const Equation byKey{Family::RepeatingXor, 1, 0, {7, 99}};
    struct Row {
        const char* name;
        std::u16string encoded;
        std::u16string_view separator; // the proposed one
        std::u16string_view equation;
    };
    const auto wide0x = [](int64_t c) { return "0x" + hex(c); };
    const Row rows[] = {
        {"comma", written(kText, xor23, decimal, ","), u",", u"%CHARCODE% Xor 23"},
        {"comma and space", written(kText, xor23, decimal, ", "), u", ", u"%CHARCODE% Xor 23"},
        {"space", written(kText, xor23, decimal, " "), u" ", u"%CHARCODE% Xor 23"},
        {"semicolon", written(kText, xor23, decimal, ";"), u";", u"%CHARCODE% Xor 23"},
        {"bar", written(kText, xor23, decimal, "|"), u"|", u"%CHARCODE% Xor 23"},
        {"one per line", written(kText, xor23, decimal, "\n"), u"\n", u"%CHARCODE% Xor 23"},
        {"one per CR LF line", written(kText, xor23, decimal, "\r\n"), u"\r\n",
            u"%CHARCODE% Xor 23"},
        {"hex pairs", written(kText, xor23, hex, " "), u" ", u"CLng(\"&H%CHARCODE%\") Xor 23"},
        {"0x", written(kText, xor23, +wide0x, ","), u",",
            u"CLng(\"&H\" & Mid(\"%CHARCODE%\", 3)) Xor 23"},
        {"0x with spaces", written(kText, xor23, +wide0x, ", "), u", ",
            u"CLng(\"&H\" & Mid(\"%CHARCODE%\", 3)) Xor 23"},
        {"\\x", written(kText, xor23, hex, "\\x", "\\x"), u"\\x", u"CLng(\"&H%CHARCODE%\") Xor 23"},
        {"&H", written(kText, xor23, upperHex, "&H", "&H"), u"&H",
            u"CLng(\"&H%CHARCODE%\") Xor 23"},
        {"percent", written(kText, xor23, hex, "%", "%"), u"%", u"CLng(\"&H%CHARCODE%\") Xor 23"},
        {"octal after a backslash", written(kText, xor23, octal, "\\", "\\"), u"\\",
            u"CLng(\"&O%CHARCODE%\") Xor 23"},
        {"&O", written(kText, xor23, octal, "&O", "&O"), u"&O", u"CLng(\"&O%CHARCODE%\") Xor 23"},
        {"\\u", written(kText, xor23, unicodeEscape, "\\u", "\\u"), u"\\u",
            u"CLng(\"&H%CHARCODE%\") Xor 23"},
        {"position key after a leading separator", written(kText, byPosition, hex, "\\x", "\\x"),
            u"\\x", u"CLng(\"&H%CHARCODE%\") Xor ((%INDEX% - 1) Mod 256)"},
        {"repeating key after a leading separator", written(kText, byKey, hex, "%", "%"), u"%",
            u"CLng(\"&H%CHARCODE%\") Xor Array(7, 99)((%INDEX% - 1) Mod 2)"},
    };
    const script::EngineFactory engines = script::defaultEngineFactory();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = keyfinder::findEquations(row.encoded, {}, engines);
        ASSERT_FALSE(result.candidates.empty());
        const keyfinder::Candidate& first = result.candidates.front();
        EXPECT_EQ(first.separator, row.separator);
        EXPECT_EQ(first.equation.text(), row.equation);
        decoder::DecodeRequest request;
        request.separator = first.separator;
        request.equation = first.equation.text();
        EXPECT_EQ(decoder::Decoding::run(request, row.encoded, engines).text, wide(kText));
        // Given the separator, the same notation.
        const auto given = keyfinder::findEquations(row.encoded, row.separator, engines);
        ASSERT_FALSE(given.candidates.empty());
        EXPECT_EQ(given.candidates.front().equation.text(), row.equation);
    }
}

TEST(FindEquations, Windows1252LettersCountAsText)
{
    // As Decode turns codes 128 to 255 into characters, and the preview in UTF-8.
    const std::string plain = "Voil\xE0"
                              " l'\xE9"
                              "t\xE9"
                              " : o\xF9"
                              " est le c\x9C"
                              "ur ? \xDC"
                              "berm\xE4"
                              "\xDF"
                              "ig sch\xF6"
                              "n, se\xF1"
                              "or; a a\xE7"
                              "\xE3"
                              "o do cora\xE7"
                              "\xE3"
                              "o \xAB"
                              " tr\xE8"
                              "s \xBB"
                              " belle.";
    const script::EngineFactory engines = script::defaultEngineFactory();
    for (const Equation& key :
        {Equation{}, Equation{Family::Xor, 1, 200}, Equation{Family::Shift, 1, 1000}}) {
        std::string codes;
        for (size_t p = 0; p < plain.size(); ++p)
            codes += (p ? "," : "") + std::to_string(keyfinder::encode(key, uint8_t(plain[p]), 0));
        const auto result = keyfinder::findEquations(wide(codes), u",", engines);
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(result.candidates.front().equation.text(), key.text());
        EXPECT_EQ(result.candidates.front().text, plain);
        EXPECT_GT(result.candidates.front().score, keyfinder::kReadableScore);
        EXPECT_EQ(keyfinder::previewOf(result.candidates.front().text, 7), "Voil\xC3\xA0 l");
    }
}

TEST(FindEquations, HexWhenItReadsBetter)
{
    const script::EngineFactory engines = script::defaultEngineFactory();
    const auto hexPairs = keyfinder::findEquations(u"48,65,6c,6c,6f", {}, engines);
    ASSERT_FALSE(hexPairs.candidates.empty());
    EXPECT_EQ(hexPairs.candidates.front().text, "Hello");
    const auto decimals = keyfinder::findEquations(u"72,101,108,108,111", {}, engines);
    ASSERT_FALSE(decimals.candidates.empty());
    EXPECT_EQ(decimals.candidates.front().text, "Hello");
    EXPECT_EQ(decimals.candidates.front().equation.text(), u"%CHARCODE%");
}

TEST(FindEquations, SeparatorAsTheToolTakesIt)
{
    EXPECT_EQ(keyfinder::separatorOption(u"\\x"), u"\\\\x");
    EXPECT_EQ(keyfinder::separatorOption(u"\r\n\t, "), u"\\r\\n\\t, ");
}

TEST(FindEquations, NothingWithoutNumbersOrSeparator)
{
    const script::EngineFactory engines = script::defaultEngineFactory();
    EXPECT_TRUE(keyfinder::findEquations(u"72 105", u",", engines).candidates.empty());
    EXPECT_TRUE(keyfinder::findEquations(u"x,y,,z", u",", engines).candidates.empty());
}

TEST(FindEquations, ReportsAnEngineThatCannotBeHad)
{
    const script::EngineFactory none = [] {
        return script::Result<std::unique_ptr<script::Engine>>(
            script::Error{429, u"test", u"no engine"});
    };
    const auto result = keyfinder::findEquations(encodedText(kText, {}), u",", none);
    EXPECT_TRUE(result.candidates.empty());
    // The engine's error comes back beside the empty candidates, so a caller can tell it from
    // finding nothing.
    ASSERT_TRUE(result.engineError.has_value());
    EXPECT_EQ(result.engineError->number, 429);
}

TEST(FindEquations, PreviewStaysOnOneLine)
{
    EXPECT_EQ(keyfinder::previewOf("a\tb\\c\r\nd", 60), "a\\tb\\\\c\\r\\nd");
    // The default limit is 60 characters.
    EXPECT_EQ(keyfinder::previewOf(std::string(80, 'x')), std::string(60, 'x'));
    EXPECT_EQ(keyfinder::formatScore(-2.0004), "-2.000");
    EXPECT_EQ(keyfinder::formatScore(-0.25), "-0.250");
}

} // namespace

TEST(FindEquations, UnicodeFindsTextsInOtherScripts)
{
    struct Row {
        const char* script;
        std::u16string text;
        Equation key; // keeps the letters in their script's range
    };
    const std::vector<Row> rows = {
        {"Cyrillic",
            u"Сегодня утром мы получили ваше письмо и сразу же ответили. Встреча состоится "
            u"в пятницу, как договаривались.",
            Equation{Family::Xor, 1, 7}},
        {"Greek",
            u"Η συνάντηση θα γίνει την Παρασκευή στο γραφείο μας. Παρακαλούμε να φέρετε τα "
            u"έγγραφα μαζί σας.",
            Equation{Family::Shift, 1, 3}},
        {"Hebrew",
            u"הפגישה תתקיים ביום שישי במשרד שלנו.\u200F אנא הביאו איתכם את כל המסמכים הדרושים.",
            Equation{Family::Xor, 1, 5}},
        {"Arabic", u"سيعقد الاجتماع يوم الجمعة في مكتبنا. يرجى إحضار جميع الوثائق المطلوبة معكم.",
            Equation{Family::Shift, 1, -2}},
        {"CJK", u"如果找不到指定的文件，程序将使用默认设置。请检查路径是否正确，然后再试一次。",
            Equation{Family::Xor, 1, 3}},
        {"CJK, shifted", u"如果找不到指定的文件，程序将使用默认设置。请检查路径是否正确。",
            Equation{Family::Shift, 1, 300}},
        // The long vowel mark belongs to both kana; the most frequent code is no space.
        {"Japanese",
            u"サーバーに接続できません。ファイルをダウンロードしてから、もう一度インストールしてく"
            u"ださい。",
            Equation{Family::Xor, 1, 0x2A5C}},
        // Vowel signs and viramas are half the characters, and words run long.
        {"Malayalam", u"ഫയൽ തുറക്കുന്നതിൽ പരാജയപ്പെട്ടു. ദയവായി വീണ്ടും ശ്രമിക്കുക, അല്ലെങ്കിൽ സഹായം തേടുക.",
            Equation{Family::Shift, 1, 5000}},
    };
    const script::EngineFactory engines = script::defaultEngineFactory();
    keyfinder::FindOptions options;
    options.unicode = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        std::string codes;
        for (size_t p = 0; p < row.text.size(); ++p)
            codes += (p ? "," : "") + std::to_string(keyfinder::encode(row.key, row.text[p], 0));
        const auto result = keyfinder::findEquations(wide(codes), u",", engines, options);
        ASSERT_FALSE(result.candidates.empty());
        const keyfinder::Candidate& first = result.candidates.front();
        EXPECT_EQ(first.equation.text(), row.key.text());
        EXPECT_EQ(first.text, codepage::toUtf8(row.text));
        EXPECT_GT(first.score, keyfinder::kReadableScore);
        EXPECT_EQ(keyfinder::previewOf(first), codepage::toUtf8(row.text.substr(0, 60)));
        // Without --unicode the codes are no text at all.
        const auto bytes = keyfinder::findEquations(wide(codes), u",", engines);
        EXPECT_TRUE(
            bytes.candidates.empty() || bytes.candidates.front().score < keyfinder::kReadableScore);
    }
    // Latin text is still the trigram model's, codes above 255 or not.
    for (const Equation& key : {Equation{Family::Xor, 1, 23}, Equation{Family::Shift, 1, 1000}}) {
        const auto result =
            keyfinder::findEquations(encodedText(kText, key), u",", engines, options);
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(result.candidates.front().equation.text(), key.text());
        EXPECT_EQ(result.candidates.front().text, kText);
    }
}

TEST(FindEquations, UnicodeTextIsWhatDecodeGives)
{
    // Windows-1252 quotes and a dash are C1 controls when codes are read as code points.
    const std::string text = "\x93Quoted\x94 \x97 " + std::string(kText) + "caf\xE9.\n";
    const Equation key{Family::Xor, 1, 23};
    const script::EngineFactory engines = script::defaultEngineFactory();
    keyfinder::FindOptions options;
    options.unicode = true;
    const auto result = keyfinder::findEquations(encodedText(text, key), u",", engines, options);
    ASSERT_FALSE(result.candidates.empty());
    const keyfinder::Candidate& first = result.candidates.front();
    EXPECT_EQ(first.equation.text(), key.text());
    decoder::DecodeRequest request;
    request.equation = first.equation.text();
    request.separator = u",";
    request.range = decoder::CodeRange::Unicode;
    const decoder::DecodeOutcome decoded =
        decoder::Decoding::run(std::move(request), encodedText(text, key), engines);
    EXPECT_EQ(first.text, codepage::toUtf8(decoded.text));
    // Up to the first character the preview escapes.
    const std::u16string start = decoded.text.substr(0, decoded.text.find(u'\\'));
    EXPECT_TRUE(keyfinder::previewOf(first).starts_with(codepage::toUtf8(start)));
}

TEST(ScriptText, OneScriptWithSpacesAndWordsOnly)
{
    using Codes = std::vector<std::pair<int64_t, uint32_t>>;
    const auto score = [](const Codes& codes, size_t longestWord = 5) {
        return keyfinder::scriptTextScore(codes, longestWord);
    };
    EXPECT_TRUE(score({{0x430, 5}, {0x431, 3}, {' ', 2}, {'.', 1}}));
    EXPECT_FALSE(score({{'a', 5}, {'b', 3}, {' ', 2}})) << "Latin is the trigram model's";
    EXPECT_FALSE(score({{0x430, 5}, {0x3B1, 3}, {' ', 2}})) << "two scripts";
    EXPECT_FALSE(score({{0x430, 5}, {1, 1}})) << "a control";
    EXPECT_FALSE(score({{0x430, 5}, {0xE000, 1}})) << "private use";
    EXPECT_FALSE(score({{0x430, 1}, {' ', 2}, {'1', 3}})) << "mostly no letters";
    EXPECT_TRUE(score({{0x430, 5}, {0xB2, 1}, {' ', 2}})) << "a superscript digit";
    EXPECT_FALSE(score({{0x430, 5}, {0x431, 3}}, 60)) << "a word too long for spaces";
    EXPECT_TRUE(score({{0x6587, 60}}, 60)) << "Han is written without spaces";
    EXPECT_GT(*score({{0x6587, 4}, {0x3002, 1}}), *score({{0x9F98, 4}, {0x3002, 1}}))
        << "a common character costs less";
    EXPECT_TRUE(score({{0x30AB, 3}, {0x30FC, 2}, {0x3002, 1}})) << "the long vowel mark of kana";
    EXPECT_FALSE(score({{0x430, 3}, {0x30FC, 2}, {' ', 1}})) << "the same with Cyrillic";
    EXPECT_TRUE(score({{0x915, 3}, {0x93F, 3}, {' ', 2}})) << "vowel signs are part of words";
    EXPECT_FALSE(score({{0x915, 3}, {0xBBF, 3}, {' ', 2}})) << "a vowel sign of another script";
}
