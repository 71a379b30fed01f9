// Fuzz target: an equation and its elements, evaluated by the equation compiled once with a slot
// and by substituting each element's text; both must agree on every element (value, subtype,
// error, and the Rnd state after it), in the engine one element at a time and in bulk, in the
// decoder with its caches, and in the stream with its bulk paths for elements in the table and
// the others of digits alone, and its scans of direct mode.
// Bytes are Latin-1; '@' stands for the token, the first 0 byte ends the equation, 1 bytes part
// the elements.
#include "base/codepage/Utf8.h"
#include "base/engine/ScriptEngine.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/Decoding.h"
#include "core/decoder/UpperCase.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<script::Engine> makeEngine()
{
    auto made = script::defaultEngineFactory()();
    if (!made)
        std::abort();
    auto engine = std::move(made).value();
    if (engine->setLanguage(u"VBScript"))
        std::abort();
    return engine;
}

[[noreturn]] void differ(const char* what, std::u16string_view element)
{
    std::string shown;
    for (char16_t c : element)
        shown.push_back(c < 0x80 ? char(c) : '?');
    std::fprintf(stderr, "paths differ in %s for element \"%s\"\n", what, shown.c_str());
    std::abort();
}

bool sameValue(const script::Value& a, const script::Value& b)
{
    using script::Type;
    if (a.type() != b.type())
        return false;
    auto sameBits = [](auto x, auto y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    switch (a.type()) {
    case Type::Boolean: return a.asBoolean() == b.asBoolean();
    case Type::Byte: return a.asByte() == b.asByte();
    case Type::Integer: return a.asInteger() == b.asInteger();
    case Type::Long: return a.asLong() == b.asLong();
    case Type::Single: return sameBits(a.asSingle(), b.asSingle());
    case Type::Double: return sameBits(a.asDouble(), b.asDouble());
    case Type::Date: return sameBits(a.asDate(), b.asDate());
    case Type::Currency: return a.asCurrencyUnits() == b.asCurrencyUnits();
    case Type::String: return a.asString() == b.asString();
    case Type::Array: {
        const script::Array &x = a.asArray(), &y = b.asArray();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    default: return true;
    }
}

// The clock moves between the two paths' runs: where it may be read, values are not compared.
bool readsClock(std::u16string_view text)
{
    std::string lower;
    for (char16_t c : text)
        lower.push_back(c < 0x80 ? char(std::tolower(int(c))) : '?');
    for (const char* word : {"now", "time", "date"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

bool sameOutcome(const script::EvalOutcome& a, const script::EvalOutcome& b, bool clock = false)
{
    if (a.result.ok() != b.result.ok() || a.deterministic != b.deterministic)
        return false;
    if (!a.result.ok())
        return a.result.error().number == b.result.error().number &&
            (clock || a.result.error().description == b.result.error().description);
    if (clock)
        return a.result.value().type() == b.result.value().type();
    return sameValue(a.result.value(), b.result.value());
}

std::u16string join(const std::vector<std::u16string_view>& pieces, std::u16string_view element)
{
    std::u16string text(pieces.front());
    for (size_t i = 1; i < pieces.size(); ++i) {
        text.append(element);
        text.append(pieces[i]);
    }
    return text;
}

void checkEngine(std::u16string_view equation, const std::vector<std::u16string>& elements)
{
    std::vector<std::u16string_view> pieces;
    size_t start = 0;
    for (size_t at = equation.find(decoder::kToken); at != std::u16string_view::npos;
         at = equation.find(decoder::kToken, start)) {
        pieces.push_back(equation.substr(start, at - start));
        start = at + decoder::kToken.size();
    }
    pieces.push_back(equation.substr(start));
    if (pieces.size() < 2)
        return;
    auto substituting = makeEngine();
    auto compiling = makeEngine();
    const auto prepared = compiling->prepare(pieces);
    std::vector<script::EvalOutcome> wants, states;
    for (const std::u16string& element : elements) {
        const std::u16string text = join(pieces, element);
        const script::EvalOutcome& want = wants.emplace_back(substituting->eval(text));
        const std::optional<script::Value> literal = script::plainNumericLiteral(element);
        const script::EvalOutcome got = prepared && literal
            ? compiling->evalPrepared(*prepared, *literal)
            : compiling->eval(text);
        if (!sameOutcome(want, got, readsClock(text)))
            differ("the engine's outcome", element);
        const script::EvalOutcome& state = states.emplace_back(substituting->eval(u"Rnd(0)"));
        if (!sameOutcome(state, compiling->eval(u"Rnd(0)")))
            differ("the Rnd state", element);
    }

    // Each run of plain elements in one bulk call, which stops before the first that fails; that
    // one then goes through evalPrepared.
    auto bulk = makeEngine();
    const auto bulkPrepared = bulk->prepare(pieces);
    std::vector<script::Value> literals, results;
    for (size_t i = 0; i < elements.size();) {
        literals.clear();
        for (size_t j = i; bulkPrepared && j < elements.size(); ++j) {
            const std::optional<script::Value> literal = script::plainNumericLiteral(elements[j]);
            if (!literal)
                break;
            literals.push_back(*literal);
        }
        if (literals.empty()) {
            bulk->eval(join(pieces, elements[i++]));
            continue;
        }
        results.assign(literals.size(), script::Value());
        bool deterministic = true;
        const size_t done =
            bulk->evalPreparedEach(*bulkPrepared, literals, results.data(), deterministic);
        bool allDeterministic = true;
        for (size_t k = 0; k < done; ++k, ++i) {
            const script::EvalOutcome& want = wants[i];
            if (!want.result.ok())
                differ("a bulk run past a failure", elements[i]);
            allDeterministic = allDeterministic && want.deterministic;
            const bool clock = readsClock(join(pieces, elements[i]));
            if (clock ? results[k].type() != want.result.value().type()
                      : !sameValue(results[k], want.result.value()))
                differ("the bulk run's value", elements[i]);
        }
        if (deterministic != allDeterministic)
            differ("the bulk run's determinism", elements[i == 0 ? 0 : i - 1]);
        if (done < literals.size()) {
            const bool clock = readsClock(join(pieces, elements[i]));
            if (!sameOutcome(wants[i], bulk->evalPrepared(*bulkPrepared, literals[done]), clock))
                differ("the outcome after a bulk run", elements[i]);
            ++i;
        }
        if (!sameOutcome(states[i - 1], bulk->eval(u"Rnd(0)")))
            differ("the Rnd state after a bulk run", elements[i - 1]);
    }
}

void checkDecoder(std::u16string_view equation, const std::vector<std::u16string>& elements)
{
    const std::u16string working = decoder::upperCase(equation);
    decoder::Decoder substituting(
        working, makeEngine(), u'.', decoder::EvaluationPath::Substitution);
    decoder::Decoder compiling(working, makeEngine(), u'.', decoder::EvaluationPath::Compiled);
    std::u16string text, joined;
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::u16string& element = elements[i];
        const decoder::ElementOutcome want = substituting.handle(element, i);
        const decoder::ElementOutcome got = compiling.handle(element, i);
        if (readsClock(working) || readsClock(element))
            return;
        if (want.status != got.status || want.character != got.character ||
            want.errorNumber != got.errorNumber || want.errorDescription != got.errorDescription)
            differ("the decoder's outcome", element);
        if (want.status == decoder::ElementStatus::Appended)
            text.push_back(want.character);
        if (want.status == decoder::ElementStatus::Stop)
            return;
        joined.append(element);
        joined.push_back(u'\1');
    }
    // The same elements as one text; the separator is the byte that parted them.
    decoder::DecodeRequest request;
    request.equation = equation;
    request.separator = u"\1";
    // By the wide scan and the portable one, over the text and as UTF-8.
    const std::string bytes = codepage::toUtf8(joined);
    for (decoder::ScanPath path :
        {decoder::ScanPath::Widest, decoder::ScanPath::Avx2, decoder::ScanPath::Portable}) {
        request.scan = path;
        if (decoder::Decoding::run(request, joined, script::defaultEngineFactory()).text != text)
            differ("the stream's text", joined);
        decoder::Decoding decoding(request, script::defaultEngineFactory());
        decoding.feedUtf8(std::string_view(bytes).substr(0, bytes.size() / 2));
        decoding.feedUtf8(std::string_view(bytes).substr(bytes.size() / 2));
        if (decoding.finish().text != text)
            differ("the text fed as UTF-8", joined);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::u16string equation;
    size_t i = 0;
    for (; i < size && data[i] != 0; ++i) {
        if (data[i] == '@')
            equation.append(decoder::kToken);
        else
            equation.push_back(char16_t(data[i]));
    }
    std::vector<std::u16string> elements(1);
    for (++i; i < size; ++i) {
        if (data[i] == 1)
            elements.emplace_back();
        else
            elements.back().push_back(char16_t(data[i]));
    }
    checkEngine(equation, elements);
    checkDecoder(equation, elements);
    return 0;
}
