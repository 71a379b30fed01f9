// One click's decoding, one element at a time: the working equation, the engine and the cache.
#pragma once

#include "base/engine/ScriptEngine.h"
#include "core/decoder/CharacterConversion.h"
#include "core/decoder/CodeCache.h"
#include "core/decoder/DirectScan.h"
#include "core/decoder/IntegerConversion.h"
#include "core/decoder/WrappedElement.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace decoder {

inline constexpr std::u16string_view kToken = u"%CHARCODE%";
inline constexpr std::u16string_view kIndexToken = u"%INDEX%";

enum class Token : uint8_t { Code, Index };

// The working equation cut at its tokens, found in one pass from the first character to the last:
// `tokens[i]` stands between `pieces[i]` and `pieces[i + 1]`.
struct EquationPieces {
    std::vector<std::u16string_view> pieces;
    std::vector<Token> tokens;
};

EquationPieces cutAtTokens(std::u16string_view workingEquation);

// Decided once per click from the working equation.
enum class Mode : uint8_t {
    Direct,     // empty, or just the token: each element's own number
    Evaluate,   // the token and more: each non-empty element through the engine, without the
                // line breaks around it (withoutOuterLineBreaks)
    NeedsToken, // no %CHARCODE% (%INDEX% alone is not enough): the first non-empty element stops
                // with the equation message
};

Mode modeOf(std::u16string_view workingEquation);

enum class ElementStatus : uint8_t {
    Appended,
    Empty,       // an empty element, or one of blanks and line breaks only, skipped
    NotANumber,  // the text or the value is no number
    OutOfRange,  // a code outside 0 to 255, or no Unicode scalar value (or outside 32 bits)
    EngineError, // the evaluation failed
    OutOfWork,   // the evaluation spent its whole work budget (errorNumber is the engine's)
    TooLong,     // the substituted equation would be too large to build
    Stop,        // the equation lacks the token
};

struct ElementOutcome {
    ElementOutcome() = default;
    ElementOutcome(
        ElementStatus s, char16_t c = 0, int32_t number = 0, std::u16string_view description = {}) :
        status(s),
        character(c), errorNumber(number), errorDescription(description)
    {
    }

    ElementStatus status = ElementStatus::Empty;
    char16_t character = 0;
    char16_t low = 0; // the second half of a pair: a code past FFFF with CodeRange::Unicode
    // EngineError only; the description stays valid until the next element.
    int32_t errorNumber = 0;
    std::u16string_view errorDescription;
};

// How elements that are plain numeric literals are evaluated: by the equation compiled once with a
// slot for the literal, or (to check the former against) by substituting the text every time.
enum class EvaluationPath : uint8_t { Compiled, Substitution };

// The click's engine, created and set to the language, or why that failed.
script::Result<std::unique_ptr<script::Engine>> createEngine(const script::EngineFactory& engines);

class Decoder {
public:
    // Longest equation text handed to the engine; a longer substitution fails as its element.
    static constexpr size_t kMaxExpressionLength = size_t(1) << 24;

    Decoder(std::u16string workingEquation, std::unique_ptr<script::Engine> engine,
        char16_t decimalSeparator, EvaluationPath path = EvaluationPath::Compiled);
    // m_cut views m_equation.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    Mode mode() const { return m_mode; }
    // Handed to the engine: once set, the evaluation under way fails within milliseconds.
    void setCancelFlag(const std::atomic<bool>* cancel)
    {
        if (m_engine)
            m_engine->setCancelFlag(cancel);
    }

    // Windows1252 unless set, before the first element.
    void setCodeRange(CodeRange range) { m_range = range; }
    CodeRange codeRange() const { return m_range; }

    // `index` is the element's number, from 0 over all elements, empty ones included.
    ElementOutcome handle(std::u16string_view element, uint64_t index)
    {
        switch (m_mode) {
        case Mode::Direct: return handleDirect(element);
        case Mode::Evaluate: return handleEvaluate(element, index);
        case Mode::NeedsToken: break;
        }
        return {element.empty() ? ElementStatus::Empty : ElementStatus::Stop};
    }

    // The element's number as direct mode reads it.
    CodeResult codeOf(std::u16string_view element) const
    {
        return textToCode(element, m_decimalSeparator);
    }

    ElementOutcome handleDirect(std::u16string_view element) const
    {
        const CodeResult code = codeOf(element);
        return toCharacter(code, !code.ok() && isBlankElement(element));
    }

    ElementOutcome handleEvaluate(std::u16string_view element, uint64_t index)
    {
        if (mayHaveOuterLineBreaks(element)) [[unlikely]]
            element = withoutOuterLineBreaks(element, m_unwrapped);
        // With the index in the equation no two elements are alike, so nothing is kept.
        if (m_indexTokens > 0)
            return element.empty() ? ElementOutcome(ElementStatus::Empty)
                                   : evaluate(element, index);
        return handleCached(element);
    }

    // By value, the characters of elements of one to four digits alone whose outcome the table
    // already holds as one character (0 for the others), for scanTabled; null while there are none
    // or the table is not looked at.
    const uint32_t* tabledCharacters() const
    {
        return m_impure || m_tabled.empty() ? nullptr : m_tabled.data();
    }
    TabledCodes tabledCodes() const { return {tabledCharacters(), &m_window}; }

    // The most digits of an element that evaluateEach takes.
    static constexpr size_t kEachDigits = 9;
    // Whether elements of one to kEachDigits digits alone may go through evaluateEach.
    bool evaluatesEach() const { return m_prepared && m_longestBound >= kEachDigits; }
    // Whether an element of digits alone of this value is better left to handleEvaluate, which
    // keeps its outcome in the table.
    bool tablesValue(uint32_t n) const { return !m_impure && n < uint32_t(kTableSize); }
    // The outcomes handleEvaluate gives for elements of digits alone with these literals (the values
    // they lex to), in turn, without looking at the table; stops before the first whose evaluation
    // fails, which handleEvaluate then gives. Returns how many it gave.
    size_t evaluateEach(std::span<const script::Value> literals, ElementOutcome* outcomes);

    // For the next of many texts: true when it will decode as with a new decoder. The engine is
    // renewed once an evaluation read Rnd or the clock; an outcome that spent its work budget
    // would be recalled where a new decoder would run and count it again, so then false.
    bool renew()
    {
        if (m_budgetsSpent != 0 || (m_stateful && !(m_engine && m_engine->renew())))
            return false;
        m_stateful = false;
        return true;
    }

    // Evaluations actually run (cache hits not counted).
    uint64_t evaluations() const { return m_evaluations; }
    // Of those, the ones that spent their whole work budget (a recalled outcome is not one).
    uint64_t budgetsSpent() const { return m_budgetsSpent; }

private:
    struct Cached {
        ElementStatus status = ElementStatus::Empty;
        bool known = false; // in the small-integer table: filled in
        char16_t character = 0;
        char16_t low = 0;
        int32_t errorNumber = 0;
        uint32_t description = 0;
    };

    // Plain integers below this look their outcome up by value, in blocks allocated at first use.
    static constexpr int32_t kTableSize = 65536;
    static constexpr int kTableBlockBits = 8;

    ElementOutcome toCharacter(const CodeResult& code, bool empty) const
    {
        if (!code.ok()) {
            if (empty)
                return {ElementStatus::Empty};
            return {code.status == CodeStatus::OutOfRange ? ElementStatus::OutOfRange
                                                          : ElementStatus::NotANumber};
        }
        if (m_range == CodeRange::Unicode) {
            const std::optional<Utf16Units> units = codeToUnicode(code.code);
            if (!units)
                return {ElementStatus::OutOfRange};
            ElementOutcome outcome{ElementStatus::Appended, units->first};
            outcome.low = units->second;
            return outcome;
        }
        const std::optional<char16_t> c = codeToCharacter(code.code);
        if (!c)
            return {ElementStatus::OutOfRange};
        return {ElementStatus::Appended, *c};
    }

    ElementOutcome handleCached(std::u16string_view element);
    ElementOutcome substituted(std::u16string_view element);
    ElementOutcome evaluate(std::u16string_view element, uint64_t index);
    ElementOutcome evaluateBound(const script::Value& literal);
    ElementOutcome outcomeOf(const script::EvalOutcome& evaluated);
    CodeResult quickCode(const script::Value& v) const;
    ElementOutcome failed(const script::Error& error);
    Cached remember(const ElementOutcome& outcome);
    void tabulate(int32_t n, const ElementOutcome& outcome);
    ElementOutcome recall(const Cached& entry) const;
    uint32_t keepDescription(const std::u16string& description);

    std::u16string m_equation;
    Mode m_mode;
    std::unique_ptr<script::Engine> m_engine;
    char16_t m_decimalSeparator;
    CodeRange m_range = CodeRange::Windows1252;
    EquationPieces m_cut;
    size_t m_piecesLength = 0;
    size_t m_codeTokens = 0;
    size_t m_indexTokens = 0;
    std::u16string m_expression;
    std::u16string m_unwrapped; // an element with line breaks left out, while it is handled
    std::u16string m_lastDescription;
    std::vector<std::u16string> m_descriptions;
    CodeCache<Cached> m_cache;
    std::unique_ptr<script::PreparedExpression> m_prepared;
    std::vector<std::unique_ptr<Cached[]>> m_table;
    std::vector<uint32_t> m_tabled;
    TabledWindow m_window; // m_tabled's first codes
    std::vector<script::Value> m_eachResults;
    bool m_impure = false; // a bound evaluation was not deterministic
    // The longest element whose substitution the compiled path stands for (no index in it).
    size_t m_longestBound = 0;
    uint64_t m_evaluations = 0;
    uint64_t m_budgetsSpent = 0;
    bool m_lastDeterministic = true;
    bool m_stateful = false; // some evaluation was not deterministic
};

} // namespace decoder
