// The script engine's public face: create an instance, choose the language, evaluate expressions.
#pragma once

#include "base/engine/Digits.h"
#include "base/engine/Error.h"
#include "base/engine/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace script {

struct EvalOutcome {
    Result<Value> result;
    // False when the result may differ for the same text (Rnd, Now, Timer ...), so callers
    // must not reuse it for an identical expression.
    bool deterministic = true;
    // The evaluation failed because it spent its whole work budget; the error is the one the
    // language gives at its own limits (14 or 7), so a caller says why in its own words.
    bool outOfWork = false;
};

struct EngineSettings {
    char16_t decimalSeparator = u'.';
};

// An expression compiled once with slots, each standing for the same numeric literal, given anew
// at each run. Only the engine that prepared it can run it.
class PreparedExpression {
public:
    virtual ~PreparedExpression() = default;
};

// The value and subtype the lexer gives a plain numeric literal: ASCII digits, optionally a point
// and more digits, with spaces and tabs around. Nullopt for any other text: signs, exponents,
// &H and &O forms, line breaks.
std::optional<Value> plainNumericLiteral(std::u16string_view text);

// The same, inline for the common shape of up to nine digits with no blanks.
inline std::optional<Value> plainNumericLiteralQuick(std::u16string_view text)
{
    if (text.empty() || text.size() > 9)
        return plainNumericLiteral(text);
    const DigitRun run = scanDecimal(text, 0, 9);
    if (run.end != text.size())
        return plainNumericLiteral(text);
    const auto n = int32_t(run.value);
    return n <= 32767 ? Value::integer(int16_t(n)) : Value::longValue(n);
}

class Engine {
public:
    virtual ~Engine() = default;
    // Accepts "VBScript" in any letter case.
    virtual std::optional<Error> setLanguage(std::u16string_view language) = 0;
    // Evaluates one expression. Never throws; syntax and runtime failures come back as errors.
    virtual EvalOutcome eval(std::u16string_view expression) = 0;

    // Compiles `pieces` joined by slots (one piece more than slots). Null when some slot would not
    // stand as a literal token of its own (a letter, digit, '.', '&', '#', quote or the like
    // beside it, or inside a string or comment), when the joined text does not compile, or when
    // the engine does not prepare expressions.
    virtual std::unique_ptr<PreparedExpression> prepare(std::span<const std::u16string_view> pieces)
    {
        (void)pieces;
        return nullptr;
    }
    // Exactly what eval gives for the pieces joined by the literal's text (a plainNumericLiteral),
    // work budget and Rnd sequence included.
    virtual EvalOutcome evalPrepared(const PreparedExpression& prepared, const Value& literal)
    {
        (void)prepared;
        (void)literal;
        return {raise(ErrorCode::InternalError), false};
    }
    // evalPrepared for each of `literals` in turn while its run succeeds, the values in `results`.
    // Stops before the first literal whose run would fail, with the engine as it was before that
    // run (its Rnd sequence included), so that evalPrepared then gives that outcome. Returns how
    // many ran; clears `deterministic` when one of those was not. 0 from an engine that does not
    // run prepared expressions in bulk.
    virtual size_t evalPreparedEach(const PreparedExpression& prepared,
        std::span<const Value> literals, Value* results, bool& deterministic)
    {
        (void)prepared;
        (void)literals;
        (void)results;
        (void)deterministic;
        return 0;
    }
    // A flag that another thread may set to stop the running evaluation (it then fails) and every
    // later one; nullptr for none.
    virtual void setCancelFlag(const std::atomic<bool>* cancel) { (void)cancel; }
    // Back to what a new engine would give from here on (Rnd's sequence from its start), the
    // language and what was prepared kept; false when the engine cannot, and a new one is needed.
    virtual bool renew() { return false; }
};

// Creates one engine instance, or fails as a missing component would.
using EngineFactory = std::function<Result<std::unique_ptr<Engine>>()>;

class NameTable;

// Engines that look names up in `names`, which must outlive them.
EngineFactory engineFactory(const NameTable& names, EngineSettings settings = {});
// Engines with the language's built-in functions and constants. Made by base/engine/builtins
// (the library tessolin_builtins), which registers them in the table its engines read.
EngineFactory defaultEngineFactory(EngineSettings settings = {});

} // namespace script
