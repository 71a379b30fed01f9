// Finds the character-code arrays in script or log text: calls, chains of calls, literals, bare lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/extract/Spill.h"

namespace extract {

// What the expression was. Keep in step with kindName().
enum class Kind : uint8_t {
    Call,     // one call or cast that makes text: String.fromCharCode(72, 105), Chr(72), [char]72
    Chain,    // calls or casts joined by & + || or .: Chr(72) & Chr(105)
    Literal,  // brackets or braces: [72, 105], {72, 105}
    Array,    // a call that makes an array: Array(72, 105), @(72, 105), [char[]](72, 105)
    BareList, // numbers and commas, in parentheses or none: (72, 101, ...), 72,101,...
};

// The language an expression is written in, where its names or joiners say it. Keep in step
// with languageName().
enum class Language : uint8_t { None, JavaScript, VBScript, PowerShell, Php, Sql, Python };

std::string_view kindName(Kind kind);             // "call", "chain", "literal", "array", "bare"
std::string_view languageName(Language language); // "javascript", ...; "" for None

struct Span {
    size_t begin = 0; // in code units of the text, from 0
    size_t end = 0;
};

struct CodeArray {
    size_t begin = 0;  // where the expression lies, in code units of the text (bytes when the
    size_t end = 0;    // text is scanned as bytes), from 0
    size_t line = 1;   // from 1; LF, CR LF and a lone CR each end a line
    size_t column = 1; // from 1, in characters: a UTF-16 pair, a UTF-8 sequence or a byte that
                       // is no UTF-8 each count one
    Kind kind = Kind::Call;
    Language language = Language::None;
    std::vector<int64_t> codes; // worked out, not checked against any range
    std::vector<Span> items;    // a chain's calls and casts in order; empty for other kinds and
                                // from a stream told to spill
    // Instead of `codes`, for an array too long to hold that a stream told to spill found.
    std::shared_ptr<const CodeStore> manyCodes;

    size_t codeCount() const { return manyCodes ? manyCodes->size() : codes.size(); }
};

// Every array, in text order. Nothing in the text is run: a code is an integer literal (decimal,
// 0x or &H hex) or constant arithmetic over such literals with + - * and parentheses only.
std::vector<CodeArray> findCodeArrays(std::u16string_view text);

// The same over bytes: ASCII is what the patterns read, any other byte (NUL, UTF-8 or not) is
// scanned as it stands.
std::vector<CodeArray> findCodeArrays(std::string_view bytes);

// findCodeArrays over bytes handed in a chunk at a time: the same arrays, each handed out as soon
// as it is complete. It holds the input from the expression being read on, a bounded window
// before it, and nothing of what it has handed out. Told to spill, it holds a long expression's
// input and codes in temporary files, so that its memory stays bounded whatever the input; the
// codes of an array of more than CodeStore::kInMemory come in `manyCodes`.
class ArrayStream {
public:
    enum class Spill : uint8_t { No, Yes };
    explicit ArrayStream(Spill spill = Spill::No);
    ~ArrayStream();
    ArrayStream(const ArrayStream&) = delete;
    ArrayStream& operator=(const ArrayStream&) = delete;

    // Appends to `found` the arrays that the bytes so far complete.
    void feed(std::string_view bytes, std::vector<CodeArray>& found);
    // The input has ended: appends the arrays still open.
    void finish(std::vector<CodeArray>& found);
    // Optional: an array's codes handed back once used, so that the next arrays reuse the room.
    void recycle(std::vector<int64_t>&& codes);

    size_t heldBytes() const; // of the input, in memory, now

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The codes as decimal numbers joined by `separator`, ready for Decode.
std::u16string joinCodes(const std::vector<int64_t>& codes, std::u16string_view separator);
// The same appended to `out`.
void appendCodes(
    std::span<const int64_t> codes, std::u16string_view separator, std::u16string& out);

} // namespace extract
