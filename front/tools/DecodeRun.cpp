// tessolin-decode's work: every input decoded in turn to standard output or appended to a file.
#include "front/tools/DecodeRun.h"

#include "base/codepage/Utf8.h"
#include "base/engine/ScriptEngine.h"
#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decoding.h"
#include "core/output/LogData.h"
#include "core/output/textfile/PosixFileSystem.h"
#include "core/output/textfile/SignalHold.h"
#include "front/tools/ArrayKey.h"
#include "front/tools/DecodeInput.h"
#include "front/tools/DecodeOutput.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/ExtractRecords.h"
#include "front/tools/InputJobs.h"
#include "front/tools/JsonLines.h"
#include "front/tools/OrderedJobs.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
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

    // One input and what follows from it for the run.
    InputVerdict input(const std::string& input)
    {
        InputVerdict verdict;
        switch (one(input, verdict)) {
        case InputResult::Done: break;
        case InputResult::Failed: verdict.status = kDecodeFailure; break;
        case InputResult::Stopped:
            m_output.flush();
            printError(decoder::missingTokenMessage());
            return {kDecodeMissingToken, true};
        case InputResult::NoEngine: m_output.flush(); return {kDecodeNoEngine, true};
        }
        if (!m_output.flush())
            return {outputFailed(), true};
        return verdict;
    }

private:
    int outputFailed()
    {
        printError(std::string(kDecodeProgram) +
            ": writing the output failed: " + std::strerror(m_output.error()));
        return kDecodeFailure;
    }

    // What every input's decodings share; `request` holds the equation as typed.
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

    // Standard output takes the text as it comes; a file or a JSON object the whole record, after
    // the report.
    InputResult one(const std::string& input, InputVerdict& verdict)
    {
        if (m_arguments.extract)
            return extractFrom(input, verdict);
        decoder::DecodeRequest request;
        request.equation = m_arguments.equation;
        request.separator = m_arguments.separator;
        request.decimalSeparator = m_decimalSeparator;
        request.slowNotice = [&](const decoder::SlowElements& slow) {
            printError(slowElementsNote(input, slow.each));
        };
        decoder::Decoding decoding(fitted(std::move(request)), m_engines);
        // A JSON object takes the text as it comes, unless a save needs the record whole anyway.
        std::optional<InputJson> json;
        if (m_arguments.json && !m_arguments.append)
            json.emplace(m_arguments.unicode);
        const bool whole = m_arguments.append.has_value() || m_arguments.json;
        bool named = !m_arguments.withFilename;
        bool read = true;
        int keptError = 0;
        if (decoding.open()) {
            read = readInput(input, [&](std::string_view bytes) {
                decoding.feedUtf8(bytes);
                if (json) {
                    keptError = json->add(decoding.text());
                    decoding.text().clear();
                    if (keptError != 0)
                        return false;
                } else if (!whole) {
                    if (!named) {
                        m_output.putBytes(inputName(input) + '\t');
                        named = true;
                    }
                    if (!m_output.put(decoding.text()))
                        return false;
                    decoding.text().clear();
                }
                return decoding.open();
            });
        }
        if (keptError != 0)
            return notKept(input, keptError);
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
        report(inputName(input), decoded.summary);
        noteAllSkipped(input, decoded.summary, decoded.commonReason);
        if (json)
            return writeJson(input, *json, decoded.text, [&](const JsonOut& out) {
                return json->write(inputName(input), m_arguments.equation, decoded.summary, out);
            });
        if (m_arguments.json)
            m_output.putBytes(inputJson(inputName(input), m_arguments.equation, decoded.summary,
                decoded.text, m_arguments.unicode));
        if (m_arguments.append)
            return appendRecord(inputName(input), decoded.text);
        if (m_arguments.json)
            return InputResult::Done;
        if (!named)
            m_output.putBytes(inputName(input) + '\t');
        return m_output.put(decoded.text) ? InputResult::Done : InputResult::Failed;
    }

    // The line goes out whole or not at all: one that outgrew memory is copied out of its files
    // with the termination signals held, once every earlier input's output is written.
    // `rest`: the text not yet added; `write` writes the line with InputJson::write.
    using JsonOut = std::function<bool(std::string_view)>;
    InputResult writeJson(const std::string& input, InputJson& json, std::u16string_view rest,
        const std::function<int(const JsonOut&)>& write)
    {
        if (const int failed = json.add(rest))
            return notKept(input, failed);
        if (!json.spilled()) {
            std::string line;
            (void)write([&](std::string_view piece) {
                line += piece;
                return true;
            });
            return m_output.putBytes(line) ? InputResult::Done : InputResult::Failed;
        }
        if (!m_output.flush() || !standardStreams().awaitTurn())
            return InputResult::Failed;
        const textfile::SignalHold hold;
        const int failed = write([&](std::string_view piece) { return m_output.putBytes(piece); });
        const bool written = m_output.flush();
        standardStreams().flush();
        if (failed != 0)
            return notKept(input, failed);
        return written ? InputResult::Done : InputResult::Failed;
    }

    InputResult notKept(const std::string& input, int error)
    {
        printError(std::string(kDecodeProgram) + ": " + inputName(input) +
            ": the JSON object could not be kept in a temporary file: " + std::strerror(error));
        return InputResult::Failed;
    }

    // The input read as script text, each code array in it one record. Each array is decoded
    // and written as soon as it is found, so that only the window of the recogniser is held,
    // however long the input.
    InputResult extractFrom(const std::string& input, InputVerdict& verdict)
    {
        // One for all the inputs of this worker: making its engine costs more than a small file.
        if (!m_arrayDecoder)
            m_arrayDecoder = std::make_unique<ArrayDecoder>(
                fitted(decoder::arrayRequest(m_arguments.equation, m_decimalSeparator)), m_engines);
        ArrayDecoder& arrayDecoder = *m_arrayDecoder;
        // A long expression's input and codes go to temporary files, so that one array of
        // millions of codes is not held either.
        extract::ArrayStream stream(extract::ArrayStream::Spill::Yes);
        // Plain records take a long array's text as it is decoded, and so do JSON objects, into
        // temporary files past a few megabytes; the others are built whole. With --find-key only
        // an array whose key is known before its decode does (it may replace the text).
        const bool streamsText = !m_arguments.append;
        bool named = false;                // the record under way has its name written
        std::optional<InputJson> longJson; // the text of a long array's object, as it comes
        std::vector<extract::CodeArray> arrays;
        size_t count = 0;
        std::u16string all; // appended as one save: the file gets all the records or none
        // Over all the arrays; the reason is that of the array with the most skipped elements.
        decoder::StreamSummary skips;
        std::u16string skipReason;
        uint64_t mostSkipped = 0;
        // Elements that spent the work budget, over all the arrays: said once, after the tenth,
        // timed from the end of the first array that had one.
        uint64_t slow = 0, slowBefore = 0;
        std::chrono::steady_clock::time_point slowSince;
        InputResult result = InputResult::Done;
        int jsonFailure = 0; // of keeping a long array's text
        // Made once: a sink made for each of a million tiny arrays is an allocation each.
        const ArrayDecoder::TextSink sink = streamsText
            ? ArrayDecoder::TextSink([&](std::u16string& text) {
                  if (m_arguments.json) {
                      if (!longJson)
                          longJson.emplace(m_arguments.unicode);
                      jsonFailure = longJson->add(text);
                      text.clear();
                      return jsonFailure == 0;
                  }
                  if (!named && m_arguments.withFilename)
                      m_output.putBytes(inputName(input) + '\t');
                  named = true;
                  const bool written = m_output.put(text);
                  text.clear();
                  return written;
              })
            : ArrayDecoder::TextSink();
        // Each array is decoded and written as soon as it is found, so that only the window of
        // the recogniser is held, however long the input.
        const auto deliver = [&]() {
            for (extract::CodeArray& array : arrays) {
                named = false;
                longJson.reset();
                const bool keyedFirst = m_arguments.findKey && array.codeCount() > kKeyedCodes;
                std::optional<keyfinder::Candidate> key;
                if (keyedFirst)
                    key = keyOfStart(array);
                ExtractedRecord record = key
                    ? ArrayDecoder(keyedRequest(*key), m_engines).record(std::move(array), sink)
                    : arrayDecoder.record(std::move(array),
                          !m_arguments.findKey || keyedFirst ? sink : ArrayDecoder::TextSink());
                if (record.decoded.end == decoder::DecodeEnd::NoToken) {
                    result = InputResult::Stopped;
                } else if (record.decoded.end != decoder::DecodeEnd::Done) {
                    result = noEngine(record.decoded.engineError);
                } else {
                    const decoder::StreamSummary& summary = record.decoded.summary;
                    if (summary.outOfWork > 0)
                        noteSlow(input, summary.outOfWork, slow, slowBefore, slowSince);
                    skips.elements += summary.elements;
                    skips.skipped += summary.skipped;
                    skips.empty += summary.empty;
                    if (summary.skipped > mostSkipped) {
                        mostSkipped = summary.skipped;
                        skipReason = record.decoded.commonReason;
                    }
                    if (jsonFailure != 0) {
                        result = notKept(input, jsonFailure);
                    } else if (longJson) {
                        ++count;
                        report(input, count, record);
                        JsonLine tail;
                        tail.text("equation", key ? key->equation.text() : m_arguments.equation);
                        if (key)
                            tail.score("score", key->score);
                        result = writeJson(
                            input, *longJson, record.decoded.text, [&](const JsonOut& out) {
                                return longJson->write(arrayJsonHead(inputName(input), record.array,
                                                           record.decoded.summary),
                                    tail, out);
                            });
                    } else if (!deliverRecord(
                                   input, record, ++count, all, named, keyedFirst ? &key : nullptr))
                        result = InputResult::Failed;
                }
                stream.recycle(std::move(record.array.codes));
                if (result != InputResult::Done)
                    return false;
            }
            arrays.clear(); // its room is kept for the next arrays
            return true;
        };
        TextOnly textOnly(m_arguments.textOnly);
        const bool read = readInput(input, [&](std::string_view bytes) {
            if (!textOnly.text(bytes))
                return false;
            stream.feed(bytes, arrays);
            if (!textOnly.decided())
                return true; // nothing of a binary input is written
            // What is found goes out now, not when the input ends (a JSON object as it is done).
            return deliver() && m_output.flush();
        });
        if (result != InputResult::Done)
            return result;
        if (!read)
            return InputResult::Failed;
        if (textOnly.binary()) {
            verdict.found = false;
            return InputResult::Done;
        }
        stream.finish(arrays);
        if (!deliver())
            return result;
        if (count == 0) {
            verdict.found = false;
            if (m_arguments.recursive)
                return InputResult::Done; // said once for the whole walk
            printError(std::string(kDecodeProgram) + ": " + inputName(input) +
                ": no character-code array found");
            return InputResult::Failed;
        }
        // A key found for an array gives its text whatever its elements gave.
        if (!m_arguments.findKey)
            noteAllSkipped(input, skips, skipReason);
        if (!m_arguments.append)
            return InputResult::Done;
        return appendRecord(inputName(input) + " (" + std::to_string(count) +
                (count == 1 ? " record)" : " records)"),
            all);
    }

    // The `number`th array of the input: its report and its record, written or added to `all`;
    // false when writing failed.
    // `named`: the text so far was written, with the name. `decided`: the key the array was
    // decoded with, found before (none in it: no key read it as text).
    bool deliverRecord(const std::string& input, ExtractedRecord& record, size_t number,
        std::u16string& all, bool named,
        const std::optional<keyfinder::Candidate>* decided = nullptr)
    {
        std::u16string& text = record.decoded.text;
        std::optional<keyfinder::Candidate> key;
        if (decided) {
            key = *decided;
        } else if (m_arguments.findKey) {
            if (record.array.manyCodes) {
                // The key finder reads every code at once.
                record.array.manyCodes->read(0, SIZE_MAX, record.array.codes);
                record.array.manyCodes.reset();
            }
            if ((key = keyForArray(
                     record.array.codes, m_engines, m_decimalSeparator, m_arguments.unicode)))
                text = keyedText(*key);
        }
        report(input, number, record);
        // A key found after the decode replaced its text, and with it what was skipped.
        const bool replaced = key && !decided;
        if (m_arguments.json)
            m_output.putBytes(arrayJson(inputName(input), record.array,
                replaced ? decoder::StreamSummary{} : record.decoded.summary, text,
                key ? key->equation.text() : m_arguments.equation, m_arguments.unicode,
                key ? &key->score : nullptr));
        if (m_arguments.append) {
            if (number != 1)
                all += u"\r\n";
            all += text;
            return true;
        }
        if (m_arguments.json)
            return true;
        if (m_arguments.withFilename && !named)
            m_output.putBytes(inputName(input) + '\t');
        return m_output.put(text) && m_output.put(u"\r\n");
    }

    // The key of a long array, from its first codes.
    std::optional<keyfinder::Candidate> keyOfStart(const extract::CodeArray& array) const
    {
        std::vector<int64_t> start;
        if (array.manyCodes)
            array.manyCodes->read(0, kKeyedCodes, start);
        else
            start.assign(array.codes.begin(), array.codes.begin() + ptrdiff_t(kKeyedCodes));
        return keyForArray(start, m_engines, m_decimalSeparator, m_arguments.unicode);
    }

    // The decoding of an array with its key's equation, which reads the codes as decimal
    // numbers with the array's separator; the range is that of the key's text.
    decoder::DecodeRequest keyedRequest(const keyfinder::Candidate& key) const
    {
        decoder::DecodeRequest request =
            fitted(decoder::arrayRequest(key.equation.text(), m_decimalSeparator));
        request.range = key.unicode ? decoder::CodeRange::Unicode : decoder::CodeRange::Windows1252;
        return request;
    }

    // The report of the `number`th array of the input.
    void report(const std::string& input, size_t number, const ExtractedRecord& record)
    {
        if (m_arguments.report) // a label for each of a million tiny arrays costs more than them
            report(inputName(input) + ", array " + std::to_string(number) + " at line " +
                    std::to_string(record.line),
                record.decoded.summary, true);
    }

    // Counts `more` elements that spent the work budget into `slow`; says so once it reaches the
    // notice, with the time per element since the first ones were counted.
    void noteSlow(const std::string& input, uint64_t more, uint64_t& slow, uint64_t& before,
        std::chrono::steady_clock::time_point& since)
    {
        using namespace std::chrono;
        const steady_clock::time_point now = steady_clock::now();
        if (slow == 0) {
            before = more;
            since = now;
        }
        const bool due = slow < decoder::StreamDecoder::kSlowNotice &&
            slow + more >= decoder::StreamDecoder::kSlowNotice;
        slow += more;
        if (due)
            printError(slowElementsNote(input,
                slow > before ? duration_cast<milliseconds>(now - since) / int64_t(slow - before)
                              : milliseconds(0)));
    }

    // Said whether or not --report is given: an equation that fails on every element otherwise
    // prints nothing at all.
    void noteAllSkipped(
        const std::string& input, const decoder::StreamSummary& summary, std::u16string_view reason)
    {
        if (const std::string note = allSkippedNote(input, summary, reason); !note.empty())
            printError(note);
    }

    // `array`: an extracted array, whose separator is optional.
    void report(const std::string& label, const decoder::StreamSummary& summary, bool array = false)
    {
        if (m_arguments.report)
            printError(decodeReport(label, summary, fitted({}).range, array));
    }

    // One save of the text: the record of an input, or all the records of its arrays. Saves come
    // in input order whatever -j.
    InputResult appendRecord(const std::string& what, std::u16string_view text)
    {
        const std::u16string path = codepage::fromUtf8(*m_arguments.append);
        if (!standardStreams().awaitTurn())
            return InputResult::Failed;
        if (auto failure = output::LogData(m_files, path, text)) {
            printError(std::string(kDecodeProgram) + ": " + what + ": " +
                output::describeFailure(*failure, path));
            return InputResult::Failed;
        }
        return InputResult::Done;
    }

    const DecodeArguments& m_arguments;
    char16_t m_decimalSeparator;
    script::EngineFactory m_engines;
    textfile::PosixFileSystem m_files;
    DecodeOutput m_output;
    std::unique_ptr<ArrayDecoder> m_arrayDecoder;
};

} // namespace

int runDecode(const DecodeArguments& arguments)
{
    return eachInput(arguments, [&]() -> InputWorker {
        auto run = std::make_shared<Run>(arguments);
        return [run](const std::string& input) { return run->input(input); };
    });
}

} // namespace cli
