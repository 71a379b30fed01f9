// What a built-in function may use of the evaluation it runs in.
#pragma once

#include "base/engine/Error.h"
#include "base/engine/ScriptEngine.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace script {

class Context {
public:
    virtual ~Context() = default;
    virtual const EngineSettings& settings() const = 0;
    // Spends `units` of work (characters built, loop steps); false once the evaluation's budget
    // is spent or the evaluation is cancelled, and the built-in must then fail with
    // OutOfStringSpace or OutOfMemory. spend(0) only looks. Made once or more per element, so
    // it stays inline while the headroom the derived context granted lasts and no cancel is set;
    // past that, charge decides.
    bool spend(uint64_t units)
    {
        if (units < m_headroom && !m_cancel->load(std::memory_order_relaxed)) [[likely]] {
            m_headroom -= units;
            return true;
        }
        return charge(units);
    }
    // The context's own accounting, with spend's meaning: reached for every spend while the
    // headroom is 0, and otherwise once it runs short or a cancel is set.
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
    // Rnd's next number, which moves the sequence on: a 24-bit linear congruential generator.
    float nextRandom()
    {
        markNondeterministic();
        m_randomState = (m_randomState * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
        return lastRandom();
    }
    // The number Rnd gave last (Rnd(0)).
    float lastRandom() const { return float(m_randomState) / 16777216.0f; }

protected:
    static constexpr uint32_t kInitialRandomState = 0x50000; // the language's initial seed
    uint32_t m_randomState = kInitialRandomState;
    // Units spend may take inline, plus one: every spend that leaves at least one goes through
    // without asking charge.
    uint64_t m_headroom = 0;
    // Never null, so that the inline path has one load to make.
    const std::atomic<bool>* m_cancel = &kNeverCancelled;
    static inline constinit const std::atomic<bool> kNeverCancelled{false};
};

// Paces one long loop inside a built-in call: every kStride units of work it looks whether the
// evaluation may go on, so that a cancel is seen within milliseconds even in one call over tens of
// millions of characters. The call's texts were charged before it ran, so pacing charges nothing
// more: the budget ends the same evaluations as it would without it.
class Pacer {
public:
    static constexpr uint64_t kStride = uint64_t(64) << 10;

    explicit Pacer(Context& ctx) : m_ctx(ctx) {}
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    // Counts `units` more done; false once the evaluation is cancelled, and from then on.
    bool advance(uint64_t units)
    {
        m_due += units;
        if (m_due >= kStride) [[unlikely]]
            look();
        return !m_stopped;
    }

    // Runs `step(from, to)` over [0, size) in pieces of at most kStride, advancing after each;
    // false once cancelled.
    template <class Step>
    bool inPieces(size_t size, Step&& step)
    {
        for (size_t from = 0; from < size && !m_stopped;) {
            const size_t to = size - from > kStride ? from + size_t(kStride) : size;
            step(from, to);
            advance(to - from);
            from = to;
        }
        return !m_stopped;
    }

    bool stopped() const { return m_stopped; }

    // What a built-in returns once stopped.
    static Error cancelled() { return raise(ErrorCode::OutOfStringSpace); }

private:
    // Out of line, so that the loops that advance stay as tight as without it.
    [[gnu::noinline, gnu::cold]] void look()
    {
        m_due = 0;
        if (!m_stopped)
            m_stopped = !m_ctx.spend(0);
    }

    Context& m_ctx;
    uint64_t m_due = 0;
    bool m_stopped = false;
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
