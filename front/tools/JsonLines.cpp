// tessolin-decode --json: one JSON object per line, the same field names in every mode.
#include "front/tools/JsonLines.h"

#include "base/codepage/Surrogates.h"
#include "base/codepage/Utf8.h"
#include "core/keyfinder/KeyFinder.h"
#include "front/tools/DecodeOutput.h"

namespace cli {

namespace {

// Builds the tool's JSON objects as text, one per line. JsonLine appends escaped fields to a
// single string, and the functions at the end choose fields for an array, a replacement or a
// candidate. InputJson serves text that comes in pieces: each piece is turned at once into escaped
// text and hex pairs, kept in two spill files. Its write() then joins head, text, hex and tail
// into one line, so all add() calls have to come before it.
constexpr char kHexDigits[] = "0123456789abcdef";

// Escapes UTF-8 text that is known to be valid, for inside quotes.
void escape(std::string& out, std::string_view utf8)
{
    for (const char c : utf8) {
        // Without the cast, a UTF-8 byte from 0x80 up could be negative where char is signed, and
        // would pass the test for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 15];
            } else {
                out += c;
            }
        }
    }
}

void quote(std::string& out, std::string_view utf8)
{
    out += '"';
    escape(out, utf8);
    out += '"';
}

void hexPairs(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 15];
    }
}

} // namespace

void JsonLine::name(std::string_view name)
{
    // An empty line means that no field has been added, so the first name opens the object and
    // later ones follow a comma.
    m_line += m_line.empty() ? '{' : ',';
    quote(m_line, name);
    m_line += ':';
}

JsonLine& JsonLine::bytes(std::string_view name, std::string_view utf8)
{
    // The way through UTF-16 and back replaces malformed bytes, because escape() copies high bytes
    // unchecked.
    return text(name, codepage::fromUtf8(utf8));
}

JsonLine& JsonLine::text(std::string_view name, std::u16string_view text)
{
    this->name(name);
    quote(m_line, codepage::toUtf8(text));
    return *this;
}

JsonLine& JsonLine::number(std::string_view name, uint64_t value)
{
    this->name(name);
    m_line += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::score(std::string_view name, double value)
{
    this->name(name);
    // Written without quotes, so the formatted score must itself be a valid JSON number.
    m_line += keyfinder::formatScore(value);
    return *this;
}

JsonLine& JsonLine::hex(std::string_view name, std::string_view bytes)
{
    this->name(name);
    m_line += '"';
    hexPairs(m_line, bytes);
    m_line += '"';
    return *this;
}

std::string JsonLine::finish()
{
    // An object without fields still comes out as {} and its line feed.
    std::string out = m_line.empty() ? std::string("{") : std::move(m_line);
    // A moved-from string has no guaranteed content; name() needs it empty to open the next
    // object.
    m_line.clear();
    out += "}\n";
    return out;
}

std::string outputBytes(std::u16string_view text, bool utf8)
{
    if (utf8)
        return codepage::toUtf8(text);
    std::string bytes(text.size(), '\0');
    toWindows1252(text, bytes.data());
    return bytes;
}

std::string inputJson(std::string_view file, std::u16string_view equation,
    const decoder::StreamSummary& summary, std::u16string_view text, bool unicode)
{
    InputJson json(unicode);
    (void)json.add(text);
    std::string line;
    (void)json.write(file, equation, summary, [&](std::string_view piece) {
        line += piece;
        return true;
    });
    return line;
}

InputJson::InputJson(bool unicode) : m_unicode(unicode), m_text(kInMemory), m_hex(kInMemory) {}

int InputJson::add(std::u16string_view text)
{
    // A pair cut between two pieces is one character, not two halves.
    std::u16string joined;
    // With D83D held and DE00 arriving, the two are joined and converted as one character. An
    // empty piece leaves just the held half, which is held back again below.
    if (m_carried) {
        joined.reserve(text.size() + 1);
        joined.push_back(*m_carried);
        joined.append(text);
        // The view now points into `joined`, which is declared outside this block so that it lives
        // until take() returns.
        text = joined;
        m_carried.reset();
    }
    if (!text.empty() && codepage::isHighSurrogate(text.back())) {
        m_carried = text.back();
        text.remove_suffix(1);
    }
    return take(text);
}

int InputJson::take(std::u16string_view text)
{
    if (text.empty())
        return 0;
    const std::string bytes = outputBytes(text, m_unicode);
    m_piece.clear();
    // The text field is UTF-8 in either mode, while the hex shows the output bytes: é is e9 there
    // for Windows-1252 and c3a9 for UTF-8.
    escape(m_piece, m_unicode ? bytes : codepage::toUtf8(text));
    if (const int failed = m_text.add(m_piece))
        return failed;
    m_piece.clear();
    hexPairs(m_piece, bytes);
    return m_hex.add(m_piece);
}

int InputJson::write(std::string_view file, std::u16string_view equation,
    const decoder::StreamSummary& summary, const std::function<bool(std::string_view)>& out)
{
    return write(JsonLine()
                     .bytes("file", file)
                     .number("codes", summary.elements - summary.empty)
                     .number("skipped", summary.skipped),
        JsonLine().text("equation", equation), out);
}

int InputJson::write(JsonLine head, JsonLine tail, const std::function<bool(std::string_view)>& out)
{
    // No more text is coming, so a half still held has no partner and is converted alone.
    if (m_carried) {
        const char16_t last = *m_carried;
        m_carried.reset();
        if (const int failed = take(std::u16string_view(&last, 1)))
            return failed;
    }
    std::string before = head.finish();
    // The object is reopened to go on with the text: {"file":"a"} loses its brace and line feed.
    // The head needs at least one field, or the comma that follows would come right after the
    // opening brace.
    before.resize(before.size() - 2); // "}\n"
    bool more = out(before + ",\"text\":\"");
    if (const int failed = m_text.replay([&](std::string_view piece) { return more = out(piece); }))
        return failed;
    more = more && out("\",\"hex\":\"");
    if (const int failed = m_hex.replay([&](std::string_view piece) { return more = out(piece); }))
        return failed;
    std::string after = tail.finish();
    // The tail's opening brace becomes the comma after the hex, and its own closing brace ends the
    // whole object. It too needs a field.
    after[0] = ',';
    if (more)
        (void)out("\"" + after);
    return 0;
}

JsonLine arrayJsonHead(
    std::string_view file, const extract::CodeArray& array, const decoder::StreamSummary& summary)
{
    // Returned unfinished, so that the caller can add the text fields or hand it to
    // InputJson::write() as the head.
    JsonLine line;
    line.bytes("file", file)
        .number("offset", array.begin)
        .number("length", array.end - array.begin)
        .number("line", array.line)
        .number("column", array.column)
        .bytes("kind", extract::kindName(array.kind));
    // Readers must expect this field to be absent when no language is known.
    if (array.language != extract::Language::None)
        line.bytes("language", extract::languageName(array.language));
    line.number("codes", array.codeCount()).number("skipped", summary.skipped);
    return line;
}

std::string arrayJson(std::string_view file, const extract::CodeArray& array,
    const decoder::StreamSummary& summary, std::u16string_view text, std::u16string_view equation,
    bool unicode, const double* score)
{
    JsonLine line = arrayJsonHead(file, array, summary);
    // Same order of text, hex and equation as a line from InputJson::write(); change both
    // together.
    line.text("text", text).hex("hex", outputBytes(text, unicode)).text("equation", equation);
    if (score)
        line.score("score", *score);
    return line.finish();
}

std::string replacementJson(std::string_view file, const rewrite::Replacement& replacement)
{
    return JsonLine()
        .bytes("file", file)
        .number("offset", replacement.offset)
        .number("length", replacement.length)
        .number("line", replacement.line)
        .number("column", replacement.column)
        .bytes("language", rewrite::languageName(replacement.language))
        .bytes("literal", replacement.literal)
        .finish();
}

std::string candidateJson(
    std::string_view file, const keyfinder::Candidate& candidate, std::u16string_view separator)
{
    JsonLine line;
    line.bytes("file", file)
        .score("score", candidate.score)
        .text("equation", candidate.equation.text())
        .text("separator", candidate.separator.empty() ? separator : candidate.separator);
    if (!candidate.kind.empty())
        line.bytes("format", candidate.kind);
    // The same bytes go into both fields: a byte FF that is not UTF-8 shows as U+FFFD in the text
    // but stays ff in the hex.
    return line.bytes("text", candidate.text).hex("hex", candidate.text).finish();
}

} // namespace cli
