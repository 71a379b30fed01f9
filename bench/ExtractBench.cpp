// Finding code arrays: a large pasted array, a script of mixed shapes, and a log with no array;
// rewriting the mixed script, and one made almost only of Chr(..)& chains.
#include "core/extract/CodeArrays.h"
#include "core/rewrite/Rewrite.h"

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

std::string bytesOf(const std::u16string& text) { return std::string(text.begin(), text.end()); }

void rewriteMixedScriptOfFourMegabytes(benchmark::State& state)
{
    size_t arrays = 0;
    const std::string text = bytesOf(mixedScript(size_t(4) << 20, arrays));
    // The fromCharCode call and the Chr chain; the literals and lists stay.
    size_t expected = 0;
    for (const std::string_view call : {"String.fromCharCode", "x = Chr(72)"})
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
            ++expected;
    if (rewrite::rewriteScript(text, rewrite::Host::Unknown).replaced.size() != expected) {
        state.SkipWithError("wrong answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rewrite::rewriteScript(text, rewrite::Host::Unknown));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(rewriteMixedScriptOfFourMegabytes)->Unit(benchmark::kMillisecond);

// A VBA macro's strings as Chr(..) & chains, one statement a line.
void rewriteChrChainsOfFourMegabytes(benchmark::State& state)
{
    std::string text;
    size_t lines = 0;
    while (text.size() < size_t(4) << 20) {
        text += "s = s & Chr(112) & Chr(111) & Chr(119) & Chr(&H65) & Chr(114) & Chr(115) & "
                "Chr(104) & Chr(101) & "
                "Chr(108) & Chr(108)\r\n";
        ++lines;
    }
    if (rewrite::rewriteScript(text, rewrite::Host::VBScript).replaced.size() != lines) {
        state.SkipWithError("wrong answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rewrite::rewriteScript(text, rewrite::Host::VBScript));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(rewriteChrChainsOfFourMegabytes)->Unit(benchmark::kMillisecond);

} // namespace
