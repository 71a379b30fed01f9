// An engine whose allocations start failing answers "Out of memory" and never throws.
#include "tests/base/engine/EvalHarness.h"

#include <cstdlib>
#include <new>

namespace {
// Allocations left before every further one fails; negative: no failures.
long g_allocationsLeft = -1;
} // namespace

// Replaces the program's global allocator so that a test can make memory run out at a chosen
// point. A budget of 2 lets two allocations through; the counter then rests at 0 and each later
// one throws until the test sets it negative again.
void* operator new(std::size_t n)
{
    if (g_allocationsLeft == 0)
        throw std::bad_alloc();
    if (g_allocationsLeft > 0)
        --g_allocationsLeft;
    // malloc may return null for size 0, which would look like exhaustion, so at least one byte is
    // requested.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}
// Memory comes from malloc above, so each matching delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(EngineOutOfMemory, EveryFailingAllocationBecomesAnErrorValue)
{
    auto engine = script::test::makeEngine();
    const std::u16string_view texts[] = {
        u"Split(String(50, \"a\") & \",b\", \",\")(1) & CStr(1.5) & Eval(\"\"\"x\"\" & 2\")",
        u"Array(1, \"long text beyond any small buffer\", 3)(1) & (72 Xor 7)",
    };
    for (auto text : texts) {
        SCOPED_TRACE(script::test::narrow(text));
        const std::string want = script::test::describe(engine->eval(text).result);
        int failures = 0;
        for (long budget = 0; budget < 400; ++budget) {
            script::EvalOutcome outcome{script::Value()};
            g_allocationsLeft = budget;
            try {
                outcome = engine->eval(text);
            } catch (...) {
                g_allocationsLeft = -1;
                FAIL() << "eval threw with " << budget << " allocations left";
            }
            g_allocationsLeft = -1;
            if (!outcome.result) {
                EXPECT_EQ(outcome.result.error().number, 7) << budget;
                ++failures;
            } else {
                EXPECT_EQ(script::test::describe(outcome.result), want) << budget;
            }
            // The instance stays usable after running out.
            EXPECT_EQ(script::test::describe(engine->eval(text).result), want) << budget;
        }
        EXPECT_GT(failures, 0);
    }
}
