// The text appender over the text-file component.
#include "core/output/LogData.h"

#include "base/codepage/Utf8.h"

#include <cerrno>
#include <cstring>

namespace output {

std::optional<SaveFailure> LogData(
    textfile::FileSystem& files, std::u16string_view TextFileName, std::u16string_view TextToWrite)
{
    bool created = false;
    if (!files.fileexists(TextFileName)) {
        // A file that appeared since the test is kept and appended to, never replaced.
        textfile::Errno error = files.CreateTextFile(TextFileName);
        if (error != 0 && error != EEXIST)
            return SaveFailure{SaveStep::Create, error};
        created = error == 0;
    }
    auto fail = [&](SaveStep step, textfile::Errno error) {
        if (created)
            (void)files.DeleteEmptyFile(TextFileName);
        return SaveFailure{step, error};
    };

    textfile::OpenedStream opened =
        files.OpenTextFile(TextFileName, textfile::IOMode::ForAppending, false);
    if (!opened.stream)
        return fail(SaveStep::Open, opened.error);
    if (textfile::Errno error = opened.stream->WriteLine(TextToWrite)) {
        (void)opened.stream->Close();
        return fail(SaveStep::Write, error);
    }
    if (textfile::Errno error = opened.stream->Close())
        return fail(SaveStep::Close, error);
    return std::nullopt;
}

std::string describeFailure(const SaveFailure& failure, std::u16string_view TextFileName)
{
    std::string path = codepage::toUtf8(TextFileName);
    std::string reason = std::strerror(failure.error);
    switch (failure.step) {
    case SaveStep::Create:
        return "The output was not saved to\n" + path +
            "\n\nThe file could not be created: " + reason + ".";
    case SaveStep::Open:
        return "The output was not saved to\n" + path +
            "\n\nThe file could not be opened for appending: " + reason + ".";
    case SaveStep::Write:
        return "The output was not saved to\n" + path + "\n\nWriting the line failed: " + reason +
            ". The file was left as it was.";
    case SaveStep::Close: break;
    }
    return "The output was written to\n" + path + "\nbut closing the file failed: " + reason + ".";
}

} // namespace output
