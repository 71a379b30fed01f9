// tessolin-eval's answers: one line per expression, its type and value or its error.
#include "front/tools/EvalAnswer.h"

#include "base/codepage/Utf8.h"
#include "base/engine/Coerce.h"
#include "core/decoder/DecimalSeparator.h"
#include "front/tools/ControlEscape.h"

namespace cli {

std::string answerLine(const script::EvalOutcome& outcome)
{
    std::string out;
    if (!outcome.result) {
        const script::Error& e = outcome.result.error();
        // A description can quote the expression's text, line breaks and all.
        out = "Error\t" + std::to_string(e.number) + "\t" + escapeControls(e.description);
    } else {
        const script::Value& v = outcome.result.value();
        out = codepage::toUtf8(script::typeName(v.type()));
        out += '\t';
        if (!v.is(script::Type::Empty) && !v.is(script::Type::Null) && !v.is(script::Type::Array)) {
            script::PlainContext ctx;
            auto text = script::toText(ctx, v);
            if (text)
                out += escapeControls(text.value());
        }
    }
    out += '\n';
    return out;
}

int runEval(const EvalArguments& arguments, std::istream& input, std::FILE* output)
{
    // Numbers in text are read with the user's decimal separator, as in the window's equations.
    auto made =
        script::defaultEngineFactory(script::EngineSettings{decoder::userDecimalSeparator()})();
    if (!made) {
        std::fprintf(
            stderr, "%s: %s\n", kEvalProgram, codepage::toUtf8(made.error().description).c_str());
        return kEvalNoEngine;
    }
    script::Engine& engine = *made.value();
    if (auto error = engine.setLanguage(u"VBScript")) {
        std::fprintf(
            stderr, "%s: %s\n", kEvalProgram, codepage::toUtf8(error->description).c_str());
        return kEvalNoEngine;
    }
    const auto answer = [&](const std::string& expression) {
        const std::string line = answerLine(engine.eval(codepage::fromUtf8(expression)));
        std::fwrite(line.data(), 1, line.size(), output);
    };
    if (!arguments.expressions.empty()) {
        for (const std::string& expression : arguments.expressions)
            answer(expression);
    } else {
        std::string line;
        while (std::getline(input, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            answer(line);
        }
        if (input.bad())
            return kEvalFailure;
    }
    return std::fflush(output) == 0 ? kEvalDone : kEvalFailure;
}

} // namespace cli
