// Fuzzes the decoding with the real engine: the input is the encoded text, the separator and the
// equation, and the result must not depend on the bulk scan (wide or portable, over text or
// UTF-8), on reused evaluations or on where the text is cut into chunks.
#include "base/codepage/Utf8.h"
#include "core/decoder/Decoding.h"
#include "core/decoder/UpperCase.h"

#include "tests/core/decoder/ElementByElement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Bytes stand for the characters U+0000 to U+00FF, except: 0xFF ends a text (encoded, separator,
// equation; a fourth text's first character is the decimal separator), and 0xFE takes the next
// two bytes as one UTF-16 code unit, so that surrogates and any other character can occur.
struct Inputs {
    std::u16string texts[4];
};

Inputs parse(const uint8_t* data, size_t size)
{
    Inputs in;
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            if (part < 3)
                ++part;
            continue;
        }
        char16_t c = data[i];
        if (data[i] == 0xFE && i + 2 < size) {
            c = char16_t(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        }
        in.texts[part].push_back(c);
    }
    return in;
}

// Wraps the real engine: notes whether any result was marked as not reusable, or claims that
// every result is, so that the decoder keeps nothing.
class Wrapped : public script::Engine {
public:
    Wrapped(std::unique_ptr<script::Engine> inner, bool hideResults, bool& sawNondeterministic) :
        m_inner(std::move(inner)), m_hide(hideResults), m_saw(sawNondeterministic)
    {
    }
    std::optional<script::Error> setLanguage(std::u16string_view language) override
    {
        return m_inner->setLanguage(language);
    }
    script::EvalOutcome eval(std::u16string_view expression) override
    {
        script::EvalOutcome outcome = m_inner->eval(expression);
        if (!outcome.deterministic)
            m_saw = true;
        if (m_hide)
            outcome.deterministic = false;
        return outcome;
    }

private:
    std::unique_ptr<script::Engine> m_inner;
    bool m_hide;
    bool& m_saw;
};

script::EngineFactory wrapped(bool hideResults, bool& sawNondeterministic)
{
    return [hideResults,
               &sawNondeterministic]() -> script::Result<std::unique_ptr<script::Engine>> {
        static const script::EngineFactory real = script::defaultEngineFactory();
        auto engine = real();
        if (!engine)
            return engine.error();
        return std::unique_ptr<script::Engine>(
            std::make_unique<Wrapped>(std::move(engine).value(), hideResults, sawNondeterministic));
    };
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The text as UTF-8 in three chunks, by the given scan path.
decoder::DecodeOutcome fedAsBytes(
    decoder::DecodeRequest request, decoder::ScanPath path, const std::string& bytes)
{
    bool ignored = false;
    request.scan = path;
    decoder::Decoding decoding(request, wrapped(false, ignored));
    const size_t a = bytes.size() / 3, b = bytes.size() / 2;
    decoding.feedUtf8(std::string_view(bytes).substr(0, a));
    decoding.feedUtf8(std::string_view(bytes).substr(a, b - a));
    decoding.feedUtf8(std::string_view(bytes).substr(b));
    return decoding.finish();
}

bool sameSummary(const decoder::StreamSummary& a, const decoder::StreamSummary& b)
{
    return a.elements == b.elements && a.skipped == b.skipped && a.empty == b.empty &&
        a.characters == b.characters && a.separatorFound == b.separatorFound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Inputs in = parse(data, size);
    const std::u16string& encoded = in.texts[0];
    const std::u16string& separator = in.texts[1];
    const std::u16string& equation = in.texts[2];
    decoder::DecodeRequest request;
    request.separator = separator;
    request.equation = equation;
    if (!in.texts[3].empty())
        request.decimalSeparator = in.texts[3].front();

    bool saw = false;
    const decoder::DecodeOutcome result =
        decoder::Decoding::run(request, encoded, wrapped(false, saw));
    if (separator.empty()) {
        check(result.end == decoder::DecodeEnd::EmptySeparator);
        return 0;
    }
    if (result.end == decoder::DecodeEnd::NoEngine)
        return 0;
    check(result.end != decoder::DecodeEnd::Cancelled);
    const decoder::Mode mode = decoder::modeOf(decoder::upperCase(equation));
    if (mode == decoder::Mode::Direct && encoded.find(separator) != std::u16string::npos)
        check(result.text ==
            decoder::testing::elementByElement(encoded, separator, request.decimalSeparator));
    if (mode == decoder::Mode::Direct) {
        // The wide scan over bytes and over text against the portable one.
        decoder::DecodeRequest portable = request;
        portable.scan = decoder::ScanPath::Portable;
        const decoder::DecodeOutcome plain =
            decoder::Decoding::run(portable, encoded, wrapped(false, saw));
        check(plain.text == result.text && sameSummary(plain.summary, result.summary));
        const std::string bytes = codepage::toUtf8(encoded);
        const decoder::DecodeOutcome wide = fedAsBytes(request, decoder::ScanPath::Widest, bytes);
        const decoder::DecodeOutcome narrow =
            fedAsBytes(request, decoder::ScanPath::Portable, bytes);
        check(wide.end == narrow.end && wide.text == narrow.text &&
            sameSummary(wide.summary, narrow.summary) && wide.commonReason == narrow.commonReason);
    }
    if (mode == decoder::Mode::Direct || !saw) {
        // In two chunks and describing every skipped element, the loop takes its other branches.
        bool ignored = false;
        decoder::DecodeRequest describing = request;
        describing.keepSkipped = SIZE_MAX;
        decoder::Decoding stream(describing, wrapped(false, ignored));
        const size_t cut = encoded.size() / 3;
        stream.feed(std::u16string_view(encoded).substr(0, cut));
        const decoder::DecodeOutcome streamed =
            stream.finish(std::u16string_view(encoded).substr(cut));
        check(streamed.end == result.end);
        check(streamed.text == result.text);
        check(streamed.summary.skipped == streamed.summary.firstSkipped.size());
        check(
            streamed.commonReason == result.commonReason || result.end != decoder::DecodeEnd::Done);
    }
    if (mode == decoder::Mode::Evaluate && !saw) {
        bool ignored = false;
        const decoder::DecodeOutcome fresh =
            decoder::Decoding::run(request, encoded, wrapped(true, ignored));
        check(fresh.text == result.text);
    }
    return 0;
}
