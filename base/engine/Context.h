// What a built-in function may use of the evaluation it runs in.
#pragma once

#include "base/engine/Error.h"
#include "base/engine/ScriptEngine.h"

#include <cstdint>
#include <string_view>

namespace script {

class Context {
public:
    virtual ~Context() = default;
    virtual const EngineSettings& settings() const = 0;
    // Charges `units` of work (characters built, loop steps); false once the evaluation's budget
    // is spent or the evaluation is cancelled, and the built-in must then fail with
    // OutOfStringSpace or OutOfMemory.
    virtual bool charge(uint64_t units) = 0;
    // Marks the running evaluation as one whose result must not be reused (Rnd, Now, Timer ...).
    virtual void markNondeterministic() = 0;
    // Evaluates an expression inside the running one (the Eval function); the engine bounds the
    // nesting. A Context without an engine behind it refuses.
    virtual Result<Value> evaluateNested(std::u16string_view expression)
    {
        (void)expression;
        return raise(ErrorCode::InvalidCall);
    }

    // Rnd's generator state; it lives as long as the Context, so an engine instance that keeps
    // one Context across evaluations keeps one random sequence.
    uint32_t& randomState() { return m_randomState; }

protected:
    uint32_t m_randomState = 0x50000; // the language's initial seed
};

// A Context outside any evaluation, with no budget: for folding literals and rendering results.
class PlainContext final : public Context {
public:
    explicit PlainContext(EngineSettings settings = {}) : m_settings(settings) {}
    const EngineSettings& settings() const override { return m_settings; }
    bool charge(uint64_t) override { return true; }
    void markNondeterministic() override {}

private:
    EngineSettings m_settings;
};

} // namespace script
