// tessolin-decode's work: every input decoded in turn to standard output or appended to a file.
#include "front/tools/DecodeRun.h"

#include "base/codepage/Utf8.h"
#include "base/engine/ScriptEngine.h"
#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decoding.h"
#include "core/output/LogData.h"
#include "core/output/textfile/PosixFileSystem.h"
#include "front/tools/DecodeInput.h"
#include "front/tools/DecodeOutput.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/ExtractRecords.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

constexpr size_t kShownSkipped = 5;

enum class InputResult { Done, Failed, Stopped, NoEngine };

class Run {
public:
    explicit Run(const DecodeArguments& arguments) :
        m_arguments(arguments), m_decimalSeparator(decoder::userDecimalSeparator()),
        m_engines(script::defaultEngineFactory(script::EngineSettings{m_decimalSeparator})),
        m_output(STDOUT_FILENO, arguments.utf8 || arguments.unicode)
    {
    }

    int all()
    {
        std::vector<std::string> inputs = m_arguments.inputs;
        if (inputs.empty())
            inputs.push_back("-");
        int status = kDecodeDone;
        for (const std::string& input : inputs) {
            switch (one(input)) {
            case InputResult::Done: break;
            case InputResult::Failed: status = kDecodeFailure; break;
            case InputResult::Stopped:
                m_output.flush();
                printError(decoder::missingTokenMessage());
                return kDecodeMissingToken;
            case InputResult::NoEngine: m_output.flush(); return kDecodeNoEngine;
            }
            if (m_output.error() != 0)
                return outputFailed();
        }
        if (!m_output.flush())
            return outputFailed();
        return status;
    }

private:
    int outputFailed()
    {
        printError(std::string(kDecodeProgram) +
            ": writing the output failed: " + std::strerror(m_output.error()));
        return kDecodeFailure;
    }

    decoder::DecodeRequest request() const
    {
        decoder::DecodeRequest request;
        request.equation = m_arguments.equation;
        request.separator = m_arguments.separator;
        request.decimalSeparator = m_decimalSeparator;
        return fitted(std::move(request));
    }

    decoder::DecodeRequest fitted(decoder::DecodeRequest request) const
    {
        request.range =
            m_arguments.unicode ? decoder::CodeRange::Unicode : decoder::CodeRange::Windows1252;
        request.keepSkipped = m_arguments.report ? kShownSkipped : 0;
        return request;
    }

    InputResult noEngine(const std::optional<script::Error>& error)
    {
        printError(decoder::engineUnavailableMessage(error.value_or(script::Error{})));
        return InputResult::NoEngine;
    }

    // Standard output takes the text as it comes; a file takes the whole record in one save.
    InputResult one(const std::string& input)
    {
        if (m_arguments.extract)
            return extractFrom(input);
        decoder::Decoding decoding(request(), m_engines);
        const bool toFile = m_arguments.append.has_value();
        bool read = true;
        if (decoding.open()) {
            read = readInput(input, [&](std::string_view bytes) {
                decoding.feedUtf8(bytes);
                if (!toFile) {
                    if (!m_output.put(decoding.text()))
                        return false;
                    decoding.text().clear();
                }
                return decoding.open();
            });
        }
        if (!read || m_output.error() != 0)
            return InputResult::Failed;
        const decoder::DecodeOutcome decoded = decoding.finish();
        switch (decoded.end) {
        case decoder::DecodeEnd::NoEngine: return noEngine(decoded.engineError);
        case decoder::DecodeEnd::NoToken:
            report(inputName(input), decoded.summary);
            return InputResult::Stopped;
        default: break;
        }
        return deliver(inputName(input), decoded, decoded.text);
    }

    // The whole input read as script text, each code array in it one record.
    InputResult extractFrom(const std::string& input)
    {
        codepage::Utf8Decoder utf8;
        std::u16string script;
        const bool read = readInput(input, [&](std::string_view bytes) {
            utf8.decode(bytes, script);
            return true;
        });
        if (!read)
            return InputResult::Failed;
        utf8.finish(script);
        const decoder::DecodeRequest request =
            fitted(decoder::arrayRequest(m_arguments.equation, m_decimalSeparator));
        ExtractedRecords found = extractRecords(request, script, m_engines);
        if (found.end == decoder::DecodeEnd::NoEngine)
            return noEngine(found.engineError);
        if (found.end == decoder::DecodeEnd::NoToken)
            return InputResult::Stopped;
        if (found.records.empty()) {
            printError(std::string(kDecodeProgram) + ": " + inputName(input) +
                ": no character-code array found");
            return InputResult::Failed;
        }
        for (size_t i = 0; i < found.records.size(); ++i) {
            ExtractedRecord& record = found.records[i];
            const std::string label = inputName(input) + ", array " + std::to_string(i + 1) +
                " at line " + std::to_string(record.line);
            std::u16string& text = record.decoded.text;
            if (!m_arguments.append)
                text += u"\r\n";
            if (const InputResult result = deliver(label, record.decoded, text);
                result != InputResult::Done)
                return result;
        }
        return InputResult::Done;
    }

    void report(const std::string& label, const decoder::StreamSummary& summary)
    {
        if (m_arguments.report)
            printError(decodeReport(label, summary, fitted({}).range));
    }

    // One record's end: its report, then the text that is left to standard output or the whole
    // record appended to the file.
    InputResult deliver(
        const std::string& label, const decoder::DecodeOutcome& decoded, std::u16string_view text)
    {
        report(label, decoded.summary);
        if (!m_arguments.append)
            return m_output.put(text) ? InputResult::Done : InputResult::Failed;
        const std::u16string path = codepage::fromUtf8(*m_arguments.append);
        if (auto failure = output::LogData(m_files, path, text)) {
            printError(
                std::string(kDecodeProgram) + ": " + output::describeFailure(*failure, path));
            return InputResult::Failed;
        }
        return InputResult::Done;
    }

    const DecodeArguments& m_arguments;
    char16_t m_decimalSeparator;
    script::EngineFactory m_engines;
    textfile::PosixFileSystem m_files;
    DecodeOutput m_output;
};

} // namespace

int runDecode(const DecodeArguments& arguments) { return Run(arguments).all(); }

} // namespace cli
