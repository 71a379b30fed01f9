// Fuzz target: any bytes, as UTF-8 or as raw 16-bit units, evaluated by the script engine.
// The first byte chooses: odd for 16-bit units, even for UTF-8.
#include "base/engine/Coerce.h"
#include "base/engine/ScriptEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

script::Engine& engine()
{
    static std::unique_ptr<script::Engine> instance = [] {
        auto made = script::defaultEngineFactory()();
        if (!made)
            std::abort();
        auto e = std::move(made).value();
        if (e->setLanguage(u"VBScript"))
            std::abort();
        return e;
    }();
    return *instance;
}

std::u16string decode(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (size == 0)
        return text;
    if (data[0] & 1) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
        return text;
    }
    // UTF-8; a byte that starts no valid sequence stands for itself, as in Latin-1.
    for (size_t i = 1; i < size;) {
        const uint8_t c = data[i];
        size_t len = c < 0x80    ? 1
            : (c & 0xE0) == 0xC0 ? 2
            : (c & 0xF0) == 0xE0 ? 3
            : (c & 0xF8) == 0xF0 ? 4
                                 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= size;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (data[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (data[i + k] & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            text.push_back(char16_t(c));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            text.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            text.push_back(char16_t(cp));
        }
        i += len;
    }
    return text;
}

std::string fingerprint(const script::EvalOutcome& o)
{
    if (!o.result)
        return "E" + std::to_string(o.result.error().number);
    const script::Value& v = o.result.value();
    std::string out = "T" + std::to_string(int(v.type()));
    script::PlainContext ctx;
    auto text = script::toText(ctx, v);
    if (text)
        out += std::string(text.value().begin(), text.value().end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::u16string text = decode(data, size);
    script::EvalOutcome first = engine().eval(text);
    const std::string a = fingerprint(first);
    // The kept compiled form must answer exactly as a fresh compilation does.
    script::EvalOutcome second = engine().eval(text);
    if (first.deterministic && second.deterministic && fingerprint(second) != a)
        std::abort();
    return 0;
}
