// One decode, the same for every front end: a request in, the text in chunks, one outcome out.
#pragma once

#include "base/engine/ScriptEngine.h"
#include "core/decoder/CancelToken.h"
#include "core/decoder/CharacterConversion.h"
#include "core/decoder/StreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace decoder {

struct DecodeRequest {
    std::u16string equation; // as typed; upper-cased and cut at its tokens by the decoding
    std::u16string separator;
    CodeRange range = CodeRange::Windows1252;
    char16_t decimalSeparator = u'.';
    // A text without the separator is one element, not nothing (the codes of an extracted array).
    bool separatorOptional = false;
    // How many skipped elements the outcome describes; the rest are counted.
    size_t keepSkipped = 0;
    // The elements read for their numbers instead of converted (the key finder): the outcome has
    // the codes, at most `maxCodes`, and no text; the equation is not used and no engine is made.
    // `readCode` reads a number in another notation than direct mode's.
    bool readCodes = false;
    size_t maxCodes = SIZE_MAX;
    CodeReader readCode;
    // An element longer than this fails as that element, so memory stays bounded.
    size_t maxElementLength = kMaxStreamedElement;
    // Called once, on the feeding thread, when so many elements have spent their whole work
    // budget that a front end should say the decode will take long (StreamOptions::slowElements).
    std::function<void(const SlowElements&)> slowNotice;
    // Direct mode's bulk scan; every path gives the same outcome (the tests check one on another).
    ScanPath scan = ScanPath::Widest;
};

// How a decoding ended; each front end maps it to its own focus and message or exit status.
enum class DecodeEnd : uint8_t {
    Done,
    EmptySeparator,    // nothing was read
    SeparatorNotFound, // the text holds no separator, so nothing came out
    NoToken,           // the equation lacks %CHARCODE% and a non-empty element came: no text
    NoEngine,          // the script engine could not be had; nothing was read
    Cancelled,         // the cancel token was set; what came out is incomplete
};

struct DecodeOutcome {
    DecodeEnd end = DecodeEnd::Done;
    std::u16string text; // what came out and was not taken while feeding
    StreamSummary summary;
    // Why most skipped elements were skipped, as the list of skipped elements says it ("error
    // 1002: Syntax error"); empty when none was.
    std::u16string commonReason;
    std::optional<script::Error> engineError; // NoEngine only
    std::vector<ElementCode> codes;           // readCodes only
};

// The request for an extracted array's codes joined with its separator: one code is an array too.
DecodeRequest arrayRequest(std::u16string equation, char16_t decimalSeparator);

// The window's messages for an empty separator and an equation without the token, and the one
// shown when the engine cannot be had.
std::u16string missingSeparatorMessage();
std::u16string missingTokenMessage();
std::u16string engineUnavailableMessage(const script::Error& error);

// Made once per click (or input, or array): one engine, one working equation, one element loop.
// Fed on one thread; consumed() and the cancel token may be used from any other.
class Decoding {
public:
    // `cancel`, when given, must outlive the decoding; setting it stops the element loop and an
    // evaluation under way within milliseconds.
    Decoding(DecodeRequest request, const script::EngineFactory& engines,
        const CancelToken* cancel = nullptr);
    ~Decoding();
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

    // The whole text at once, never copied.
    static DecodeOutcome run(DecodeRequest request, std::u16string_view text,
        const script::EngineFactory& engines, const CancelToken* cancel = nullptr);

    void feed(std::u16string_view chunk);
    void feedUtf8(std::string_view bytes);
    // Ends the text; the last chunk may come with it. Call once per text.
    DecodeOutcome finish(std::u16string_view lastChunk = {});
    // After finish, begins the next of many texts decoded with the same request (each array of a
    // script), the elements, their numbers and the summary anew; saves making the engine and the
    // equation again, and keeps the outcomes already known; the engine's state (Rnd's sequence)
    // starts again as a new one's would. False when the next text could tell (an element that
    // spent its work budget is counted again by a new decoding), and the caller makes a new
    // decoding.
    bool restart();

    // False once more text would change nothing (the equation stopped it, it was cancelled, or it
    // could not start).
    bool open() const;
    // Each element is its own number (no equation to run), and text comes out.
    bool direct() const;
    // What came out so far and was not taken; a caller that streams writes it out and clears it.
    std::u16string& text() { return m_text; }
    // With readCodes, the codes read so far and not taken, as text() is for the text.
    std::vector<ElementCode>& codes() { return m_codes; }
    // Code units of the text consumed: the progress to poll.
    uint64_t consumed() const;
    // The elements that spent their whole work budget so far, also to poll.
    SlowElements slowElements() const;

private:
    StreamOptions streamOptions();

    DecodeRequest m_request;
    const CancelToken* m_cancel;
    std::optional<script::Error> m_engineError;
    std::unique_ptr<Decoder> m_decoder;
    std::vector<ElementCode> m_codes;
    // Empty when it cannot start; in place, so that a restart for each tiny array allocates nothing.
    std::optional<StreamDecoder> m_stream;
    std::u16string m_text;
};

} // namespace decoder
