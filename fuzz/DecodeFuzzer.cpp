// Fuzzes decode() with the real engine: the input is the encoded text, the separator and the
// equation, and the result must not depend on the bulk scan, on reused evaluations or on where
// the text is cut into chunks.
#include "core/decoder/Decode.h"
#include "core/decoder/StreamDecoder.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Inputs in = parse(data, size);
    const std::u16string& encoded = in.texts[0];
    const std::u16string& separator = in.texts[1];
    const std::u16string& equation = in.texts[2];
    decoder::DecodeOptions options;
    if (!in.texts[3].empty())
        options.decimalSeparator = in.texts[3].front();

    bool saw = false;
    const decoder::DecodeResult result =
        decode(encoded, separator, equation, wrapped(false, saw), options);
    check(result.message.has_value() || result.caption.has_value());
    if (separator.empty()) {
        check(result.focus == decoder::FocusTarget::Text2 && !result.caption);
        return 0;
    }
    if (!result.caption)
        return 0; // the engine is not available
    const decoder::Mode mode = decoder::modeOf(decoder::upperCase(equation));
    if (mode == decoder::Mode::Direct && encoded.find(separator) != std::u16string::npos)
        check(*result.caption ==
            decoder::testing::elementByElement(encoded, separator, options.decimalSeparator));
    if (mode == decoder::Mode::Direct || !saw) {
        // In two chunks and describing every skipped element, the loop takes its other branches.
        bool ignored = false;
        auto click =
            decoder::Decoder::create(equation, wrapped(false, ignored), options.decimalSeparator);
        check(bool(click));
        decoder::StreamOptions describing;
        describing.keepSkipped = SIZE_MAX;
        decoder::StreamDecoder stream(*click.value(), separator, describing);
        const size_t cut = encoded.size() / 3;
        std::u16string out;
        stream.feed(std::u16string_view(encoded).substr(0, cut), out);
        stream.finish(std::u16string_view(encoded).substr(cut), out);
        check(out == *result.caption);
        check(stream.summary().skipped == stream.summary().firstSkipped.size());
    }
    if (mode == decoder::Mode::Evaluate && !saw) {
        bool ignored = false;
        const decoder::DecodeResult fresh =
            decode(encoded, separator, equation, wrapped(true, ignored), options);
        check(fresh.caption == result.caption);
    }
    return 0;
}
