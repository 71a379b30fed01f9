// Command-line evaluator: one expression per argument or per input line, one answer per line.
#include "base/codepage/Utf8.h"
#include "base/engine/Coerce.h"
#include "base/engine/ScriptEngine.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void answer(script::Engine& engine, const std::string& line)
{
    script::EvalOutcome outcome = engine.eval(codepage::fromUtf8(line));
    std::string out;
    if (!outcome.result) {
        const script::Error& e = outcome.result.error();
        out = "Error\t" + std::to_string(e.number) + "\t" + codepage::toUtf8(e.description);
    } else {
        const script::Value& v = outcome.result.value();
        out = codepage::toUtf8(script::typeName(v.type()));
        out += '\t';
        if (!v.is(script::Type::Empty) && !v.is(script::Type::Null) && !v.is(script::Type::Array)) {
            script::PlainContext ctx;
            auto text = script::toText(ctx, v);
            if (text)
                out += codepage::toUtf8(text.value());
        }
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    auto made = script::defaultEngineFactory()();
    if (!made) {
        std::fprintf(
            stderr, "tessolin-eval: %s\n", codepage::toUtf8(made.error().description).c_str());
        return 2;
    }
    script::Engine& engine = *made.value();
    if (auto error = engine.setLanguage(u"VBScript")) {
        std::fprintf(stderr, "tessolin-eval: %s\n", codepage::toUtf8(error->description).c_str());
        return 2;
    }
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            answer(engine, argv[i]);
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            answer(engine, line);
        }
        if (std::cin.bad())
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
