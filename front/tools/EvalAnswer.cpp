// tessolin-eval's answers: one line per expression, its type and value or its error.
#include "front/tools/EvalAnswer.h"

#include "base/codepage/Utf8.h"
#include "base/engine/Coerce.h"
#include "core/decoder/DecimalSeparator.h"
#include "front/tools/ControlEscape.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdio.h>
#include <string_view>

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

int runEval(const EvalArguments& arguments, std::FILE* input, std::FILE* output)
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
    // The first failure to write ends the answers: every later one would fail too.
    int writeError = 0;
    const auto answer = [&](std::string_view expression) {
        const std::string line = answerLine(engine.eval(codepage::fromUtf8(expression)));
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), output) != line.size())
            writeError = errno != 0 ? errno : EIO;
        return writeError == 0;
    };
    int readError = 0;
    if (!arguments.expressions.empty()) {
        for (const std::string& expression : arguments.expressions)
            if (!answer(expression))
                break;
    } else {
        char* buffer = nullptr;
        size_t capacity = 0;
        for (;;) {
            errno = 0;
            const ssize_t got = ::getline(&buffer, &capacity, input);
            if (got < 0) {
                if (std::ferror(input))
                    readError = errno != 0 ? errno : EIO;
                break;
            }
            std::string_view line(buffer, size_t(got));
            if (line.ends_with('\n'))
                line.remove_suffix(1);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (!answer(line))
                break;
        }
        std::free(buffer);
    }
    // A full buffer may have failed to go out before the end, and left the stream's error set.
    if (std::fflush(output) != 0 && writeError == 0)
        writeError = errno != 0 ? errno : EIO;
    if (writeError == 0 && std::ferror(output))
        writeError = EIO;
    if (readError != 0)
        std::fprintf(stderr, "%s: reading standard input failed: %s\n", kEvalProgram,
            std::strerror(readError));
    if (writeError != 0)
        std::fprintf(
            stderr, "%s: writing the output failed: %s\n", kEvalProgram, std::strerror(writeError));
    return readError != 0 || writeError != 0 ? kEvalFailure : kEvalDone;
}

} // namespace cli
