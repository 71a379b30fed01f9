// The engine instance behind the factory: compiles, runs and bounds each evaluation.
#include "base/engine/ScriptEngine.h"

#include "base/engine/CaseMapping.h"
#include "base/engine/Compiler.h"
#include "base/engine/Context.h"
#include "base/engine/Error.h"
#include "base/engine/Evaluator.h"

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

class ScriptEngine final : public Engine, public Context {
public:
    explicit ScriptEngine(EngineSettings settings) : m_settings(settings) {}

    std::optional<Error> setLanguage(std::u16string_view language) override
    {
        if (!equalsAsciiNoCase(language, u"VBScript"))
            return raise(ErrorCode::InvalidPropertyValue);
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
        return m_spent <= kWorkBudget && !(m_cancel && m_cancel->load(std::memory_order_relaxed));
    }

    void setCancelFlag(const std::atomic<bool>* cancel) override { m_cancel = cancel; }

    void markNondeterministic() override { m_deterministic = false; }

    Result<Value> evaluateNested(std::u16string_view expression) override
    {
        if (m_nesting >= kMaxEvalNesting)
            return raise(ErrorCode::OutOfStackSpace);
        if (!charge(expression.size()))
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

    Result<Value> evaluateTop(std::u16string_view expression)
    {
        if (!m_languageSet)
            return raise(ErrorCode::EngineNotInitialized);
        // Decode evaluates many texts that repeat; the compiled form of the last one is kept.
        if (!m_cacheValid || expression != m_cachedText) {
            m_cacheValid = false;
            if (Status compiled = compileExpression(expression, m_program); !compiled)
                return compiled.error();
            m_cachedText.assign(expression);
            m_cacheValid = true;
        }
        return execute(m_program, *this, m_stack);
    }

    Result<Value> compileAndRun(
        std::u16string_view expression, Program& program, std::vector<Value>& stack)
    {
        if (Status compiled = compileExpression(expression, program); !compiled)
            return compiled.error();
        return execute(program, *this, stack);
    }

    EngineSettings m_settings;
    bool m_languageSet = false;
    bool m_deterministic = true;
    int m_nesting = 0;
    uint64_t m_spent = 0;
    const std::atomic<bool>* m_cancel = nullptr;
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
            return raiseWithoutMemory(ErrorCode::OutOfMemory);
        }
    };
}

} // namespace script
