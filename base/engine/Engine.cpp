// The engine instance behind the factory: compiles, runs and bounds each evaluation.
#include "base/engine/ScriptEngine.h"

#include "base/engine/CaseMapping.h"
#include "base/engine/Compiler.h"
#include "base/engine/Context.h"
#include "base/engine/Digits.h"
#include "base/engine/Error.h"
#include "base/engine/Evaluator.h"
#include "base/engine/Execute.h"
#include "base/engine/Lexer.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace script {

namespace {

constexpr uint64_t kMaxStringLength = uint64_t(64) << 20; // characters in one value
// Units of work in one evaluation: about a second of the slowest work (text-compare Replace) on an
// ordinary machine, and thousands of times what an ordinary equation spends.
constexpr uint64_t kWorkBudget = uint64_t(96) << 20;
constexpr int kMaxEvalNesting = 8;

// What may stand beside a slot without joining the literal to its neighbour: blanks, brackets,
// commas and operators made of symbols. Anything else (letters, digits, '.', '&' before it, '#',
// quotes, comments) leaves the equation to substitution.
bool joinsNothingBefore(char16_t c)
{
    return std::u16string_view(u" \t(,+-*/\\^=<>").find(c) != std::u16string_view::npos;
}
bool joinsNothingAfter(char16_t c)
{
    return std::u16string_view(u" \t),+-*/\\^=<>&").find(c) != std::u16string_view::npos;
}

struct SlotProgram final : PreparedExpression {
    Program program;
};

class ScriptEngine final : public Engine, public Context {
public:
    ScriptEngine(const NameTable& names, EngineSettings settings) :
        m_names(names), m_settings(settings)
    {
    }

    std::optional<Error> setLanguage(std::u16string_view language) override
    {
        if (!equalsAsciiNoCase(language, u"VBScript"))
            return raise(ErrorCode::InvalidPropertyValue);
        m_languageSet = true;
        return std::nullopt;
    }

    EvalOutcome eval(std::u16string_view expression) override
    {
        startBudget();
        m_deterministic = true;
        m_nesting = 0;
        EvalOutcome outcome{guarded([&] { return evaluateTop(expression); }), true};
        outcome.deterministic = m_deterministic;
        outcome.outOfWork = !outcome.result && m_spent > kWorkBudget;
        return outcome;
    }

    std::unique_ptr<PreparedExpression> prepare(
        std::span<const std::u16string_view> pieces) override
    {
        if (!m_languageSet || pieces.size() < 2)
            return nullptr;
        try {
            std::u16string text;
            std::vector<uint32_t> slots;
            for (size_t i = 0; i < pieces.size(); ++i) {
                const std::u16string_view piece = pieces[i];
                const bool first = i == 0, last = i + 1 == pieces.size();
                if (piece.empty() ? !(first || last)
                                  : (!first && !joinsNothingAfter(piece.front())) ||
                            (!last && !joinsNothingBefore(piece.back())))
                    return nullptr;
                text.append(piece);
                if (!last) {
                    if (text.size() >= UINT32_MAX)
                        return nullptr;
                    slots.push_back(uint32_t(text.size()));
                    // Any one-digit literal lexes as the element's literal would, given the
                    // neighbours checked above.
                    text.push_back(u'0');
                }
            }
            auto prepared = std::make_unique<SlotProgram>();
            if (!compileWithSlots(text, slots, m_names, prepared->program))
                return nullptr;
            return prepared;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    EvalOutcome evalPrepared(const PreparedExpression& prepared, const Value& literal) override
    {
        startBudget();
        m_deterministic = true;
        m_nesting = 0;
        const Program& program = static_cast<const SlotProgram&>(prepared).program;
        // Built from a finished result: an EvalOutcome made in place first is zeroed whole, a
        // cost that shows at one evaluation per element.
        Result<Value> result = guarded([&]() -> Result<Value> {
            if (!m_languageSet)
                return raise(ErrorCode::EngineNotInitialized);
            return execute(program, *this, m_stack, &literal);
        });
        const bool outOfWork = !result && m_spent > kWorkBudget;
        return EvalOutcome{std::move(result), m_deterministic, outOfWork};
    }

    size_t evalPreparedEach(const PreparedExpression& prepared, std::span<const Value> literals,
        Value* results, bool& deterministic) override
    {
        if (!m_languageSet)
            return 0;
        const Program& program = static_cast<const SlotProgram&>(prepared).program;
        const size_t room = std::max<size_t>(program.maxStack, 1);
        size_t done = executeSlotWithConstant(program, literals, results);
        uint32_t seed = m_randomState;
        bool allDeterministic = true;
        try {
            if (m_eachStack.size() < room)
                m_eachStack.resize(room);
            for (; done < literals.size(); ++done) {
                startBudget();
                m_deterministic = true;
                m_nesting = 0;
                seed = m_randomState;
                if (!executeOn(program, *this, m_eachStack.data(), &literals[done])) {
                    m_randomState = seed;
                    break;
                }
                allDeterministic = allDeterministic && m_deterministic;
                results[done] = std::move(m_eachStack[0]);
            }
        } catch (...) {
            // The run that threw is left to evalPrepared, which says why.
            m_randomState = seed;
        }
        // Texts a run left behind are not kept past the call.
        for (Value& v : m_eachStack)
            v = Value();
        deterministic = deterministic && allDeterministic;
        return done;
    }

    const EngineSettings& settings() const override { return m_settings; }

    bool charge(uint64_t units) override
    {
        m_spent += m_granted - m_headroom;
        if (units <= kMaxStringLength)
            m_spent += units;
        grant();
        return units <= kMaxStringLength && m_spent <= kWorkBudget &&
            !m_cancel->load(std::memory_order_relaxed);
    }

    void setCancelFlag(const std::atomic<bool>* cancel) override
    {
        m_cancel = cancel ? cancel : &kNeverCancelled;
    }

    void markNondeterministic() override { m_deterministic = false; }

    // Rnd's state is all an evaluation leaves behind; the clock is read anew each time.
    bool renew() override
    {
        m_randomState = kInitialRandomState;
        return true;
    }

    Result<Value> evaluateNested(std::u16string_view expression) override
    {
        if (m_nesting >= kMaxEvalNesting)
            return raise(ErrorCode::OutOfStackSpace);
        if (!spend(expression.size()))
            return raise(ErrorCode::OutOfStringSpace);
        ++m_nesting;
        Program program;
        std::vector<Value> stack;
        Result<Value> r = compileAndRun(expression, program, stack);
        --m_nesting;
        return r;
    }

private:
    template <class F>
    static Result<Value> guarded(F&& f)
    {
        try {
            return f();
        } catch (const std::bad_alloc&) {
            return raiseWithoutMemory(ErrorCode::OutOfMemory);
        } catch (...) {
            return raiseWithoutMemory(ErrorCode::InternalError);
        }
    }

    void startBudget()
    {
        m_spent = 0;
        grant();
    }

    // Headroom for spend's inline path, so small that it decides exactly as charge would: no
    // more than the budget left, nor more than one charge may be. m_spent counts what was spent
    // up to this grant; what spend takes after it is m_granted - m_headroom.
    void grant()
    {
        m_granted =
            m_spent > kWorkBudget ? 0 : std::min(kWorkBudget - m_spent, kMaxStringLength) + 1;
        m_headroom = m_granted;
    }

    Result<Value> evaluateTop(std::u16string_view expression)
    {
        if (!m_languageSet)
            return raise(ErrorCode::EngineNotInitialized);
        // Decode evaluates many texts that repeat; the compiled form of the last one is kept.
        if (!m_cacheValid || expression != m_cachedText) {
            m_cacheValid = false;
            if (Status compiled = compileExpression(expression, m_names, m_program); !compiled)
                return compiled.error();
            m_cachedText.assign(expression);
            m_cacheValid = true;
        }
        return execute(m_program, *this, m_stack);
    }

    Result<Value> compileAndRun(
        std::u16string_view expression, Program& program, std::vector<Value>& stack)
    {
        if (Status compiled = compileExpression(expression, m_names, program); !compiled)
            return compiled.error();
        return execute(program, *this, stack);
    }

    const NameTable& m_names;
    EngineSettings m_settings;
    bool m_languageSet = false;
    bool m_deterministic = true;
    int m_nesting = 0;
    uint64_t m_spent = 0;
    uint64_t m_granted = 0;
    Program m_program;
    std::u16string m_cachedText;
    bool m_cacheValid = false;
    std::vector<Value> m_stack;
    std::vector<Value> m_eachStack;
};

} // namespace

std::optional<Value> plainNumericLiteral(std::u16string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    const std::u16string_view literal = text.substr(begin, end - begin);
    if (literal.empty())
        return std::nullopt;
    // Digits with at most one point inside them or before them.
    const DigitRun whole = scanDecimal(literal, 0, literal.size());
    if (whole.end == literal.size()) {
        if (literal.size() <= 9) {
            const auto n = int32_t(whole.value);
            return n <= 32767 ? Value::integer(int16_t(n)) : Value::longValue(n);
        }
    } else if (literal[whole.end] != u'.' || whole.end + 1 == literal.size() ||
        scanDecimal(literal, whole.end + 1, literal.size()).end != literal.size()) {
        return std::nullopt;
    }
    Lexer lexer(literal);
    const Token t = lexer.next();
    if (t.kind != TokenKind::Number || t.length != literal.size())
        return std::nullopt;
    if (t.numberType == Type::Integer)
        return Value::integer(int16_t(t.number));
    if (t.numberType == Type::Long)
        return Value::longValue(int32_t(t.number));
    return Value::doubleValue(t.number);
}

EngineFactory engineFactory(const NameTable& names, EngineSettings settings)
{
    return [&names, settings]() -> Result<std::unique_ptr<Engine>> {
        try {
            return std::unique_ptr<Engine>(std::make_unique<ScriptEngine>(names, settings));
        } catch (const std::bad_alloc&) {
            return raiseWithoutMemory(ErrorCode::OutOfMemory);
        }
    };
}

} // namespace script
