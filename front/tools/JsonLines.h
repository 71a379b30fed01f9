// tessolin-decode --json: one JSON object per line, the same field names in every mode.
#pragma once

#include "core/decoder/StreamDecoder.h"
#include "core/extract/CodeArrays.h"
#include "core/keyfinder/KeySearch.h"
#include "core/rewrite/Rewrite.h"
#include "front/tools/SpillFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Keep in step with docs/tessolin-decode.schema.json (and its kinds and languages with
// extract::kindName and extract::languageName).
class JsonLine {
public:
    // A name or other bytes meant as UTF-8; a byte that is not UTF-8 becomes U+FFFD.
    JsonLine& bytes(std::string_view name, std::string_view utf8);
    JsonLine& text(std::string_view name, std::u16string_view text);
    JsonLine& number(std::string_view name, uint64_t value);
    // Three decimals, as --find-key prints scores.
    JsonLine& score(std::string_view name, double value);
    // Lower-case pairs, nothing between them.
    JsonLine& hex(std::string_view name, std::string_view bytes);

    // The object and its line feed.
    std::string finish();

private:
    void name(std::string_view name);

    std::string m_line;
};

// The text's bytes as they would be written: one Windows-1252 byte per character, or UTF-8.
std::string outputBytes(std::u16string_view text, bool utf8);

// The object of a plain decode's input.
std::string inputJson(std::string_view file, std::u16string_view equation,
    const decoder::StreamSummary& summary, std::u16string_view text, bool unicode);

// The same object, its text given a piece at a time as the decode goes: past a few megabytes its
// text and hex wait in temporary files, so that memory does not grow with the input.
class InputJson {
public:
    static constexpr size_t kInMemory = size_t(4) << 20; // for each of the two fields

    explicit InputJson(bool unicode);
    // 0, or the errno of keeping the bytes.
    int add(std::u16string_view text);
    bool spilled() const { return m_text.spilled() || m_hex.spilled(); }
    // The whole line, piece by piece, until `out` answers false; 0 or the errno of reading back
    // what was kept. Once only.
    int write(std::string_view file, std::u16string_view equation,
        const decoder::StreamSummary& summary, const std::function<bool(std::string_view)>& out);
    // The same with other fields: `head`'s before the text, `tail`'s after the hex.
    int write(JsonLine head, JsonLine tail, const std::function<bool(std::string_view)>& out);

private:
    int take(std::u16string_view text);

    bool m_unicode;
    std::optional<char16_t> m_carried; // the first half of a pair, until the second comes
    SpillFile m_text;
    SpillFile m_hex;
    std::string m_piece;
};

// The fields of an array's object before its text.
JsonLine arrayJsonHead(
    std::string_view file, const extract::CodeArray& array, const decoder::StreamSummary& summary);

// The object of an array that --extract found, scanned as bytes; `score` when the key finder gave
// the equation.
std::string arrayJson(std::string_view file, const extract::CodeArray& array,
    const decoder::StreamSummary& summary, std::u16string_view text, std::u16string_view equation,
    bool unicode, const double* score = nullptr);

// The object of an expression --rewrite replaced.
std::string replacementJson(std::string_view file, const rewrite::Replacement& replacement);

// The object of one of --find-key's equations; `separator` when the finder did not propose one.
// A candidate whose bytes are a known file kind names it in `format`.
std::string candidateJson(
    std::string_view file, const keyfinder::Candidate& candidate, std::u16string_view separator);

} // namespace cli
