// Decode throughput: direct mode, evaluation with repeating elements, and distinct evaluations.
#include "base/codepage/Utf8.h"
#include "core/decoder/Decoding.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Direct mode creates the engine but never calls it.
class IdleEngine : public script::Engine {
public:
    // An empty optional reports no error, so setting a language on this engine succeeds.
    std::optional<script::Error> setLanguage(std::u16string_view) override { return std::nullopt; }
    // Hands back an error and no value, so this engine can never supply a decoded character.
    script::EvalOutcome eval(std::u16string_view) override { return {script::Error{5, u"", u""}}; }
};

script::Result<std::unique_ptr<script::Engine>> idleEngine()
{
    // Naming the base pointer type here leaves just one implicit conversion, into Result, for the
    // return.
    return std::unique_ptr<script::Engine>(std::make_unique<IdleEngine>());
}

// Plain ASCII with 33 different characters, codes 32 to 122; the closing space separates one
// repetition from the next.
const std::u16string kMessage = u"Hello, World! The quick brown fox jumps over the lazy dog. ";

// About `codes` numbers, each shifted by `shift` and each drawn from kMessage.
std::u16string encodedText(size_t codes, int shift, int xorWith = 0)
{
    std::u16string text;
    // Four units per code cover three digits and a comma; the largest code built here is 127 ('x'
    // Xor 7).
    text.reserve(codes * 4);
    for (size_t i = 0; i < codes; ++i) {
        if (i)
            text += u',';
        // The xor comes before the shift. 'H' is 72: a shift of 1 gives 73, and xorWith 7 gives
        // 79.
        const int code = (int(kMessage[i % kMessage.size()]) ^ xorWith) + shift;
        for (char c : std::to_string(code))
            text.push_back(char16_t(c));
    }
    return text;
}

std::u16string expectedText(size_t codes)
{
    std::u16string out;
    for (size_t i = 0; i < codes; ++i)
        out.push_back(kMessage[i % kMessage.size()]);
    return out;
}

double peakRssMegabytes()
{
    // Linux reports ru_maxrss in KiB, hence the division. It is the peak of the whole process and
    // never falls, so a benchmark run after a larger one still shows the larger figure.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

bool checked(
    benchmark::State& state, const decoder::DecodeOutcome& result, const std::u16string& want)
{
    if (result.end == decoder::DecodeEnd::Done && result.text == want)
        return true;
    state.SkipWithError(
        result.end != decoder::DecodeEnd::Done ? "the decoding did not end" : "wrong text");
    return false;
}

decoder::DecodeRequest request(std::u16string_view equation, size_t keepSkipped = 0)
{
    decoder::DecodeRequest request;
    request.equation = equation;
    request.separator = u",";
    request.keepSkipped = keepSkipped;
    return request;
}

void runDecode(benchmark::State& state, const std::u16string& text, std::u16string_view equation,
    const script::EngineFactory& engines, const std::u16string& want, size_t keepSkipped = 0,
    decoder::ScanPath path = decoder::ScanPath::Widest)
{
    decoder::DecodeRequest asked = request(equation, keepSkipped);
    asked.scan = path;
    if (!checked(state, decoder::Decoding::run(asked, text, engines), want))
        return;
    for (auto _ : state) {
        auto result = decoder::Decoding::run(asked, text, engines);
        benchmark::DoNotOptimize(result);
    }
    // Bytes are the characters of the pasted text: one byte each in the file it came from.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["peak_rss_MB"] = peakRssMegabytes();
    state.counters["input_MB_utf16"] = double(text.size() * 2) / 1e6;
}

void directMode(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    const std::u16string text = encodedText(codes, 0);
    runDecode(state, text, u"%CHARCODE%", idleEngine, expectedText(codes));
}
BENCHMARK(directMode)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// The same through the scan every processor has, which the wide one is held against.
void directModePortable(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    const std::u16string text = encodedText(codes, 0);
    runDecode(state, text, u"%CHARCODE%", idleEngine, expectedText(codes), 0,
        decoder::ScanPath::Portable);
}
BENCHMARK(directModePortable)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// As tessolin-decode reads a file: UTF-8 in chunks of 256 KiB, the text taken after each (and
// kept only to check it once).
std::u16string decodeUtf8(const std::string& bytes, decoder::ScanPath path, bool keep)
{
    decoder::DecodeRequest asked = request(u"%CHARCODE%");
    asked.scan = path;
    decoder::Decoding decoding(asked, idleEngine);
    std::u16string text;
    constexpr size_t kChunk = size_t(1) << 18;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        decoding.feedUtf8(std::string_view(bytes).substr(at, kChunk));
        if (keep)
            text += decoding.text();
        benchmark::DoNotOptimize(decoding.text().data());
        decoding.text().clear();
    }
    const decoder::DecodeOutcome outcome = decoding.finish();
    return outcome.end == decoder::DecodeEnd::Done ? text + outcome.text : u"";
}

void runDecodeUtf8(benchmark::State& state, decoder::ScanPath path)
{
    const size_t codes = size_t(state.range(0));
    const std::string bytes = codepage::toUtf8(encodedText(codes, 0));
    if (decodeUtf8(bytes, path, true) != expectedText(codes)) {
        state.SkipWithError("wrong text");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeUtf8(bytes, path, false));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void directModeUtf8(benchmark::State& state) { runDecodeUtf8(state, decoder::ScanPath::Widest); }
BENCHMARK(directModeUtf8)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void directModeUtf8Portable(benchmark::State& state)
{
    runDecodeUtf8(state, decoder::ScanPath::Portable);
}
BENCHMARK(directModeUtf8Portable)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// As the window asks: the summary wanted, with room for many skipped elements to list.
void directModeListingSkipped(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    std::u16string text = encodedText(codes, 0);
    runDecode(state, text, u"%CHARCODE%", idleEngine, expectedText(codes), 100000);
}
BENCHMARK(directModeListingSkipped)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// Pasted arrays often have a space after each comma, which the separator "," leaves in the element.
void directModeSpaced(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    std::u16string text = encodedText(codes, 0);
    std::u16string spaced;
    // There is one comma fewer than there are codes, so this covers every added space.
    spaced.reserve(text.size() + codes);
    for (char16_t c : text) {
        spaced.push_back(c);
        if (c == u',')
            spaced.push_back(u' ');
    }
    runDecode(state, spaced, u"%CHARCODE%", idleEngine, expectedText(codes));
}
BENCHMARK(directModeSpaced)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void evaluateMinusOne(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    // 'H' is stored as 73, and the equation's -1 brings it back to 72.
    const std::u16string text = encodedText(codes, 1);
    runDecode(state, text, u"%CHARCODE%-1", script::defaultEngineFactory(), expectedText(codes));
}
BENCHMARK(evaluateMinusOne)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same through AVX2 alone, which looks each character up in memory rather than in registers.
void evaluateMinusOneAvx2(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    const std::u16string text = encodedText(codes, 1);
    runDecode(state, text, u"%CHARCODE%-1", script::defaultEngineFactory(), expectedText(codes), 0,
        decoder::ScanPath::Avx2);
}
BENCHMARK(evaluateMinusOneAvx2)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void evaluateXor(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    // Xor with the same number undoes itself: 72 becomes 79, and 79 Xor 7 is 72 again.
    const std::u16string text = encodedText(codes, 0, 7);
    runDecode(
        state, text, u"%CHARCODE% Xor 7", script::defaultEngineFactory(), expectedText(codes));
}
BENCHMARK(evaluateXor)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Rnd is impure: every element is evaluated, through the equation compiled once.
void evaluateRnd(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    // Rnd is at least 0 and below 1, so Int(Rnd) adds 0 and the caption stays predictable.
    const std::u16string text = encodedText(codes, 1);
    runDecode(
        state, text, u"%CHARCODE%-1+Int(Rnd)", script::defaultEngineFactory(), expectedText(codes));
}
BENCHMARK(evaluateRnd)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Wide values of digits alone, all distinct: past the table, each evaluated in bulk.
void evaluateWideMod(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    std::u16string text;
    std::u16string want;
    for (size_t i = 0; i < codes; ++i) {
        if (i)
            text += u',';
        const auto code = uint8_t(kMessage[i % kMessage.size()]);
        for (char c : std::to_string(65536 + i * 256 + code))
            text.push_back(char16_t(c));
        want.push_back(char16_t(code));
    }
    runDecode(state, text, u"%CHARCODE% Mod 256", script::defaultEngineFactory(), want);
}
BENCHMARK(evaluateWideMod)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A rolling key: with %INDEX% in the equation no result is reused, so every element evaluates.
void evaluateRollingXor(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    std::u16string text;
    for (size_t i = 0; i < codes; ++i) {
        if (i)
            text += u',';
        // The key is the element's zero-based position, wrapping at 256, so the check passes only
        // if %INDEX% also starts at 0. Element 1, 'e', is 101 Xor 1 = 100.
        for (char c : std::to_string(int(kMessage[i % kMessage.size()]) ^ int(i % 256)))
            text.push_back(char16_t(c));
    }
    runDecode(state, text, u"%CHARCODE% Xor (%INDEX% Mod 256)", script::defaultEngineFactory(),
        expectedText(codes));
}
BENCHMARK(evaluateRollingXor)->Arg(400000)->Unit(benchmark::kMillisecond);

// Every element text differs ("73.000001", "73.000002" ...), so nothing is reused.
void evaluateDistinct(benchmark::State& state)
{
    const size_t codes = size_t(state.range(0));
    std::u16string text;
    for (size_t i = 0; i < codes; ++i) {
        if (i)
            text += u',';
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d.%06zu", int(kMessage[i % kMessage.size()]) + 1,
            i % 400000 + 1);
        for (const char* p = buffer; *p; ++p)
            text.push_back(char16_t(*p));
    }
    const std::u16string want = expectedText(codes);
    const auto engines = script::defaultEngineFactory();
    const decoder::DecodeRequest asked = request(u"%CHARCODE%-1");
    if (!checked(state, decoder::Decoding::run(asked, text, engines), want))
        return;
    for (auto _ : state) {
        auto result = decoder::Decoding::run(asked, text, engines);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes));
}
BENCHMARK(evaluateDistinct)->Arg(400000)->Unit(benchmark::kMillisecond);

// Many two-code arrays, as --extract decodes them: one decoding restarted per array (arg 1) or a
// new one per array (arg 0), with a table-served equation and one that reads Rnd.
void arraysOfTwoCodes(benchmark::State& state, const char16_t* equation)
{
    constexpr size_t kArrays = 20000;
    const bool restarted = state.range(0) != 0;
    const auto engines = script::defaultEngineFactory();
    const decoder::DecodeRequest asked = decoder::arrayRequest(equation, u'.');
    for (auto _ : state) {
        std::unique_ptr<decoder::Decoding> decoding;
        for (size_t i = 0; i < kArrays; ++i) {
            if (!decoding || !restarted || !decoding->restart())
                decoding = std::make_unique<decoder::Decoding>(asked, engines);
            auto result = decoding->finish(u"72,105");
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kArrays));
}
BENCHMARK_CAPTURE(arraysOfTwoCodes, xor, u"%CHARCODE% Xor 7")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(arraysOfTwoCodes, rnd, u"%CHARCODE%+Int(Rnd*3)")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
