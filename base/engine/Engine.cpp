// The engine instance behind the factory: compiles, runs and bounds each evaluation.
#include "base/engine/ScriptEngine.h"

#include "base/engine/Compiler.h"
#include "base/engine/Context.h"
#include "base/engine/Errors.h"
#include "base/engine/Evaluator.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace script {

namespace {

constexpr uint64_t kMaxStringLength = uint64_t(64) << 20; // characters in one value
constexpr uint64_t kWorkBudget = uint64_t(128) << 20;     // units of work in one evaluation
constexpr int kMaxEvalNesting = 8;

bool equalsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

class ScriptEngine final : public Engine, public Context {
public:
    explicit ScriptEngine(EngineSettings settings) : m_settings(settings) {}

    std::optional<Error> setLanguage(std::u16string_view language) override
    {
        if (!equalsNoCase(language, u"VBScript"))
            return Error{380, u"ScriptControl", u"Invalid property value"};
        m_languageSet = true;
        return std::nullopt;
    }

    EvalOutcome eval(std::u16string_view expression) override
    {
        m_spent = 0;
        m_deterministic = true;
        m_nesting = 0;
        EvalOutcome outcome{guarded([&] { return evaluateTop(expression); }), true};
        outcome.deterministic = m_deterministic;
        return outcome;
    }

    const EngineSettings& settings() const override { return m_settings; }

    bool charge(uint64_t units) override
    {
        if (units > kMaxStringLength)
            return false;
        m_spent += units;
        return m_spent <= kWorkBudget;
    }

    void markNondeterministic() override { m_deterministic = false; }

    Result<Value> evaluateNested(std::u16string_view expression) override
    {
        if (m_nesting >= kMaxEvalNesting)
            return runtimeError(ErrorCode::OutOfStackSpace);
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
            return failure(ErrorCode::OutOfMemory);
        } catch (...) {
            return failure(ErrorCode::InternalError);
        }
    }

    // The error value even when no memory is left for its texts.
    static Result<Value> failure(ErrorCode code) noexcept
    {
        try {
            return runtimeError(code);
        } catch (...) {
            return Error{static_cast<int32_t>(code), {}, {}};
        }
    }

    Result<Value> evaluateTop(std::u16string_view expression)
    {
        if (!m_languageSet)
            return Error{-2147467259, u"ScriptControl",
                u"The operation could not be completed because the script engine has not been "
                u"initialized to a valid language."};
        // Decode evaluates many texts that repeat; the compiled form of the last one is kept.
        if (!m_cacheValid || expression != m_cachedText) {
            m_cacheValid = false;
            if (auto error = compileExpression(expression, m_program))
                return *error;
            m_cachedText.assign(expression);
            m_cacheValid = true;
        }
        return execute(m_program, *this, m_stack);
    }

    Result<Value> compileAndRun(
        std::u16string_view expression, Program& program, std::vector<Value>& stack)
    {
        if (auto error = compileExpression(expression, program))
            return *error;
        return execute(program, *this, stack);
    }

    EngineSettings m_settings;
    bool m_languageSet = false;
    bool m_deterministic = true;
    int m_nesting = 0;
    uint64_t m_spent = 0;
    Program m_program;
    std::u16string m_cachedText;
    bool m_cacheValid = false;
    std::vector<Value> m_stack;
};

} // namespace

EngineFactory defaultEngineFactory(EngineSettings settings)
{
    return [settings]() -> Result<std::unique_ptr<Engine>> {
        try {
            return std::unique_ptr<Engine>(std::make_unique<ScriptEngine>(settings));
        } catch (const std::bad_alloc&) {
            return runtimeError(ErrorCode::OutOfMemory);
        }
    };
}

} // namespace script
