// tessolin-decode --json: one JSON object per line, the same field names in every mode.
#include "front/tools/JsonLines.h"

#include "base/codepage/Utf8.h"
#include "core/keyfinder/KeyFinder.h"
#include "front/tools/DecodeOutput.h"

namespace cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Quotes and escapes UTF-8 text that is known to be valid.
void quote(std::string& out, std::string_view utf8)
{
    out += '"';
    for (const char c : utf8) {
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
    out += '"';
}

} // namespace

void JsonLine::name(std::string_view name)
{
    m_line += m_line.empty() ? '{' : ',';
    quote(m_line, name);
    m_line += ':';
}

JsonLine& JsonLine::bytes(std::string_view name, std::string_view utf8)
{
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
    m_line += keyfinder::formatScore(value);
    return *this;
}

JsonLine& JsonLine::hex(std::string_view name, std::string_view bytes)
{
    this->name(name);
    m_line += '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        m_line += kHexDigits[byte >> 4];
        m_line += kHexDigits[byte & 15];
    }
    m_line += '"';
    return *this;
}

std::string JsonLine::finish()
{
    std::string out = m_line.empty() ? std::string("{") : std::move(m_line);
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
    return JsonLine()
        .bytes("file", file)
        .number("codes", summary.elements - summary.empty)
        .number("skipped", summary.skipped)
        .text("text", text)
        .hex("hex", outputBytes(text, unicode))
        .text("equation", equation)
        .finish();
}

std::string arrayJson(std::string_view file, const extract::CodeArray& array,
    const decoder::StreamSummary& summary, std::u16string_view text, std::u16string_view equation,
    bool unicode, const double* score)
{
    JsonLine line;
    line.bytes("file", file)
        .number("offset", array.begin)
        .number("length", array.end - array.begin)
        .number("line", array.line)
        .number("column", array.column)
        .bytes("kind", extract::kindName(array.kind));
    if (array.language != extract::Language::None)
        line.bytes("language", extract::languageName(array.language));
    line.number("codes", array.codes.size())
        .number("skipped", summary.skipped)
        .text("text", text)
        .hex("hex", outputBytes(text, unicode))
        .text("equation", equation);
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
    return line.bytes("text", candidate.text).hex("hex", candidate.text).finish();
}

} // namespace cli
