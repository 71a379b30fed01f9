// Finding code arrays: a large pasted array, a script of mixed shapes, and the hostile shapes, each
// through the stream as tessolin-decode --extract feeds it; rewriting the mixed script, and one
// made almost only of Chr(..)& chains.
#include "core/extract/CodeArrays.h"
#include "core/rewrite/Rewrite.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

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

constexpr size_t kShapeBytes = size_t(8) << 20;

std::string repeated(std::string_view unit, size_t bytes)
{
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

std::string mixedBytes(size_t bytes)
{
    size_t arrays = 0;
    const std::u16string text = mixedScript(bytes, arrays);
    return std::string(text.begin(), text.end());
}

// The stream fed in 64 KiB pieces, as the tool reads a file.
size_t streamed(std::string_view text)
{
    extract::ArrayStream stream;
    std::vector<extract::CodeArray> found;
    size_t arrays = 0;
    for (size_t at = 0; at < text.size(); at += 65536) {
        stream.feed(text.substr(at, 65536), found);
        arrays += found.size();
        found.clear();
    }
    stream.finish(found);
    return arrays + found.size();
}

// Each shape is timed against what the whole-text scan finds, so the stream is checked too.
void shape(benchmark::State& state, const std::string& text)
{
    if (streamed(text) != extract::findCodeArrays(text).size()) {
        state.SkipWithError("wrong answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(streamed(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void streamMixedScript(benchmark::State& state) { shape(state, mixedBytes(kShapeBytes)); }
BENCHMARK(streamMixedScript)->Unit(benchmark::kMillisecond);

// The mixed script on one line, with no line break at all.
void streamOneLine(benchmark::State& state)
{
    std::string text = mixedBytes(kShapeBytes);
    for (char& c : text)
        c = c == '\n' ? ' ' : c;
    shape(state, text);
}
BENCHMARK(streamOneLine)->Unit(benchmark::kMillisecond);

void streamOpeningParentheses(benchmark::State& state) { shape(state, repeated("(", kShapeBytes)); }
BENCHMARK(streamOpeningParentheses)->Unit(benchmark::kMillisecond);

void streamSpacedParentheses(benchmark::State& state)
{
    shape(state, repeated("( -", kShapeBytes));
}
BENCHMARK(streamSpacedParentheses)->Unit(benchmark::kMillisecond);

// Nesting that never closes, one level every three bytes.
void streamUnclosedNesting(benchmark::State& state) { shape(state, repeated("(1+", kShapeBytes)); }
BENCHMARK(streamUnclosedNesting)->Unit(benchmark::kMillisecond);

// Closed nesting 60 deep, just within what makes a code.
void streamDeepNesting(benchmark::State& state)
{
    shape(state, repeated(std::string(60, '(') + "1" + std::string(60, ')') + ",", kShapeBytes));
}
BENCHMARK(streamDeepNesting)->Unit(benchmark::kMillisecond);

void streamUnclosedCall(benchmark::State& state)
{
    shape(state, "String.fromCharCode(" + repeated("72, 1+", kShapeBytes));
}
BENCHMARK(streamUnclosedCall)->Unit(benchmark::kMillisecond);

void streamUnclosedCalls(benchmark::State& state) { shape(state, repeated("Chr(", kShapeBytes)); }
BENCHMARK(streamUnclosedCalls)->Unit(benchmark::kMillisecond);

void streamDigitRun(benchmark::State& state) { shape(state, repeated("1", kShapeBytes)); }
BENCHMARK(streamDigitRun)->Unit(benchmark::kMillisecond);

void streamZeroRun(benchmark::State& state) { shape(state, repeated("0", kShapeBytes)); }
BENCHMARK(streamZeroRun)->Unit(benchmark::kMillisecond);

void streamLongChain(benchmark::State& state) { shape(state, repeated("Chr(1)&", kShapeBytes)); }
BENCHMARK(streamLongChain)->Unit(benchmark::kMillisecond);

void streamChrRepeated(benchmark::State& state) { shape(state, repeated("Chr(1)", kShapeBytes)); }
BENCHMARK(streamChrRepeated)->Unit(benchmark::kMillisecond);

void streamBareList(benchmark::State& state) { shape(state, repeated("72,", kShapeBytes)); }
BENCHMARK(streamBareList)->Unit(benchmark::kMillisecond);

void rewriteMixedScriptOfFourMegabytes(benchmark::State& state)
{
    const std::string text = mixedBytes(size_t(4) << 20);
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
