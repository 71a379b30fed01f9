// Finding code arrays: a large pasted array, a script of mixed shapes, and a log with no array.
#include "core/extract/CodeArrays.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// One bare list of `codes` decimal codes, as a pasted array is.
std::u16string bareList(size_t codes)
{
    std::string text;
    for (size_t i = 0; i < codes; ++i)
        text += (i ? "," : "") + std::to_string(32 + i % 95);
    return u16(text);
}

// About `bytes` of script: calls, chains, literals and prose lines that hold no array.
std::u16string mixedScript(size_t bytes, size_t& arrays)
{
    const std::string lines[] = {
        "eval(String.fromCharCode(72, 101, 108, 108, 111));\n",
        "x = Chr(72) & ChrW(&H69) & _\n    Chr(79+1-(2*3))\n",
        "var a = [0x48, 0x65, 0x6c]; b = x[0] + $s[4,24,25];\n",
        "' Released 2024-01-05, version 1.2.3.4, 3 of 12 hosts at 12:30:45\n",
        "if (re.test(/\\d{2,4}/)) { total += f(x, y) * 2; }\n",
    };
    std::string text;
    arrays = 0;
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += lines[i % 5];
        arrays += i % 5 < 3 ? 1 : 0;
    }
    return u16(text);
}

void bareListOfAMillionCodes(benchmark::State& state)
{
    const std::u16string text = bareList(1000000);
    if (extract::findCodeArrays(text).at(0).codes.size() != 1000000) {
        state.SkipWithError("wrong answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(extract::findCodeArrays(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(bareListOfAMillionCodes)->Unit(benchmark::kMillisecond);

void mixedScriptOfFourMegabytes(benchmark::State& state)
{
    size_t arrays = 0;
    const std::u16string text = mixedScript(size_t(4) << 20, arrays);
    if (extract::findCodeArrays(text).size() != arrays) {
        state.SkipWithError("wrong answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(extract::findCodeArrays(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(mixedScriptOfFourMegabytes)->Unit(benchmark::kMillisecond);

} // namespace
