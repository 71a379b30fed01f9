// Parse and evaluation speed of typical Decode equations, with the heap allocations per eval.
#include "base/engine/ScriptEngine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Counting replacements of the global allocator; GCC cannot see that new and delete pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::unique_ptr<script::Engine> makeEngine()
{
    auto engine = std::move(script::defaultEngineFactory()()).value();
    engine->setLanguage(u"VBScript");
    return engine;
}

// Fails the run unless the text evaluates to the expected number.
bool checkOnce(
    benchmark::State& state, script::Engine& engine, std::u16string_view text, double want)
{
    auto r = engine.eval(text).result;
    if (!r || !r.value().isNumeric()) {
        state.SkipWithError("wrong answer");
        return false;
    }
    const script::Value& v = r.value();
    double got = v.is(script::Type::Integer) ? v.asInteger()
        : v.is(script::Type::Long)           ? v.asLong()
        : v.is(script::Type::Double)         ? v.asDouble()
                                             : -1e300;
    if (got != want) {
        state.SkipWithError("wrong answer");
        return false;
    }
    return true;
}

// One text again and again: the kept compiled form is reused.
void sameText(benchmark::State& state, std::u16string_view text, double want)
{
    auto engine = makeEngine();
    if (!checkOnce(state, *engine, text, want))
        return;
    uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->eval(text));
    state.counters["allocs/eval"] = benchmark::Counter(
        double(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// A different text at each call, as Decode substitutes each element: compiled every time.
void changingText(benchmark::State& state, std::u16string_view pattern, double firstWant)
{
    auto engine = makeEngine();
    std::vector<std::u16string> texts;
    for (int code = 32; code < 128; ++code) {
        std::u16string t(pattern);
        auto at = t.find(u"%C");
        std::u16string digits;
        for (char c : std::to_string(code))
            digits.push_back(char16_t(c));
        t.replace(at, 2, digits);
        texts.push_back(std::move(t));
    }
    if (!checkOnce(state, *engine, texts[0], firstWant))
        return;
    size_t i = 0;
    uint64_t before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->eval(texts[i]));
        if (++i == texts.size())
            i = 0;
    }
    state.counters["allocs/eval"] = benchmark::Counter(
        double(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// An equation prepared with a slot, run for 128 literals at a time in one call: per element, the
// engine's own cost in Decode's bulk path.
void preparedEach(benchmark::State& state, std::u16string_view before, std::u16string_view after)
{
    auto engine = makeEngine();
    const std::u16string_view pieces[] = {before, after};
    const auto prepared = engine->prepare(pieces);
    if (!prepared) {
        state.SkipWithError("not prepared");
        return;
    }
    std::vector<script::Value> literals, results(128);
    for (int i = 0; i < 128; ++i)
        literals.push_back(script::Value::longValue(100000 + i * 7919));
    uint64_t allocations = g_allocations.load();
    for (auto _ : state) {
        bool deterministic = true;
        if (engine->evalPreparedEach(*prepared, literals, results.data(), deterministic) != 128) {
            state.SkipWithError("a run failed");
            return;
        }
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 128);
    state.counters["allocs/eval"] = benchmark::Counter(
        double(g_allocations.load() - allocations) / 128, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK_CAPTURE(preparedEach, mod_256, u"", u" Mod 256");
BENCHMARK_CAPTURE(preparedEach, minus_one_int_rnd, u"", u"-1+Int(Rnd)");
BENCHMARK_CAPTURE(preparedEach, xor_plus, u"(", u" Xor 7)+1");
BENCHMARK_CAPTURE(sameText, xor_72_7, u"72 Xor 7", 79);
BENCHMARK_CAPTURE(sameText, paren_minus, u"(73)-1", 72);
BENCHMARK_CAPTURE(sameText, divide, u"720/10", 72);
BENCHMARK_CAPTURE(sameText, asc, u"Asc(\"H\")", 72);
BENCHMARK_CAPTURE(changingText, xor, u"%C Xor 7", 39);
BENCHMARK_CAPTURE(changingText, minus, u"%C-1", 31);
BENCHMARK_CAPTURE(changingText, paren_minus, u"(%C)-1", 31);
BENCHMARK_CAPTURE(changingText, divide, u"%C/2", 16);
BENCHMARK_CAPTURE(changingText, mixed, u"((%C Xor 7) + 3) Mod 256 * 2 \\ 2", 42);
BENCHMARK_CAPTURE(changingText, asc_chr, u"Asc(Chr(%C))", 32);
// One built-in call over a long text, which looks at the cancel flag as it goes.
BENCHMARK_CAPTURE(sameText, ucase_1m, u"Len(UCase(Space(1000000)))", 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    sameText, replace_every_1m, u"Len(Replace(Space(1000000), \" \", \"ab\"))", 2000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sameText, instr_text_1m, u"InStr(1, Space(1000000), \"a\", 1)", 0)
    ->Unit(benchmark::kMillisecond);
