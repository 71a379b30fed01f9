// The text appender over the text-file component.
#include "core/output/LogData.h"

#include "base/codepage/Utf8.h"
#include "core/output/textfile/Encoding.h"
#include "core/output/textfile/SignalHold.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace output {

namespace {

using textfile::Errno;
using textfile::WriteOutcome;

// Starts of a save, counting the first: enough to outlast another save's clean-up, few enough
// that a program replacing the file on and on cannot keep us here.
constexpr int kAttempts = 5;

FileFate fateOfRemoval(textfile::RemovalResult removal, Errno& error)
{
    switch (removal.outcome) {
    case textfile::Removal::Removed: return FileFate::CreatedRemoved;
    case textfile::Removal::KeptWritten: return FileFate::CreatedKeptWritten;
    case textfile::Removal::NotOurs: return FileFate::CreatedGone;
    case textfile::Removal::LockTimedOut: return FileFate::CreatedKeptLocked;
    case textfile::Removal::Failed: break;
    }
    error = removal.error;
    return FileFate::CreatedNotRemoved;
}

std::string kindName(textfile::FileKind kind)
{
    switch (kind) {
    case textfile::FileKind::Folder: return "a folder";
    case textfile::FileKind::NamedPipe: return "a named pipe";
    case textfile::FileKind::Socket: return "a socket";
    case textfile::FileKind::CharacterDevice: return "a character device";
    case textfile::FileKind::BlockDevice: return "a block device";
    case textfile::FileKind::Regular:
    case textfile::FileKind::Other: break;
    }
    return "something else";
}

std::string reasonText(const SaveFailure& failure)
{
    std::string error = std::strerror(failure.error);
    switch (failure.step) {
    case SaveStep::Prepare: return "Preparing the line failed: " + error + ".";
    case SaveStep::Create: return "The file could not be created: " + error + ".";
    case SaveStep::Open:
        if (failure.error == 0)
            return "The file could not be opened for appending: it is " + kindName(failure.kind) +
                ", not a regular file.";
        return "The file could not be opened for appending: " + error + ".";
    case SaveStep::Lock:
        return "Another program held the file locked for more than " +
            std::to_string(textfile::kLockWait.count()) + " seconds.";
    case SaveStep::Recheck:
        return "Another program removed or replaced the file again and again while it was being "
               "saved to.";
    case SaveStep::Write: return "Writing the line failed: " + error + ".";
    case SaveStep::Close: break;
    }
    return "Closing the file failed: " + error + ".";
}

std::string fateText(const SaveFailure& failure)
{
    std::string error = std::strerror(failure.fateError);
    switch (failure.fate) {
    case FileFate::NotTouched: return "The file was not touched.";
    case FileFate::NoneCreated: return "No file was created.";
    case FileFate::Unchanged: return "The file's earlier content is unchanged.";
    case FileFate::NothingWritten: return "Nothing was written to it.";
    case FileFate::CreatedRemoved:
        return "The empty file that this save had created was removed again.";
    case FileFate::CreatedKeptWritten:
        return "The file that this save had created was kept: another save has written to it.";
    case FileFate::CreatedKeptLocked:
        return "The empty file that this save had created was left, as another program holds it "
               "locked.";
    case FileFate::CreatedGone:
        return "The file that this save had created was removed or replaced by another program.";
    case FileFate::CreatedNotRemoved:
        return "The empty file that this save had created could not be removed: " + error + ".";
    case FileFate::PartLeft:
        return "Part of the line may remain at the end of the file, as cutting it back failed: " +
            error + ".";
    case FileFate::RecordWritten: break;
    }
    return "The line is in the file.";
}

} // namespace

std::optional<SaveFailure> LogData(
    textfile::FileSystem& files, std::u16string_view TextFileName, std::u16string_view TextToWrite)
{
    // Built before the file may be created, so that running out of memory leaves none behind.
    std::string record;
    try {
        record = textfile::lineRecord(TextToWrite);
    } catch (const std::bad_alloc&) {
        return SaveFailure{SaveStep::Prepare, ENOMEM, {}, FileFate::NotTouched};
    }
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt == kAttempts;
        std::optional<textfile::FileId> created;
        // From the create to the record or the removal: a signal in between would leave an empty
        // file behind.
        std::optional<textfile::SignalHold> hold;
        SaveStep step = SaveStep::Create;
        // A file is removed only by the save that created it, and only while it is empty.
        auto removeCreated = [&]() -> textfile::RemovalResult {
            try {
                return files.DeleteEmptyFile(TextFileName, *created);
            } catch (const std::bad_alloc&) {
                return {textfile::Removal::Failed, ENOMEM};
            }
        };
        auto fail = [&](SaveFailure failure) {
            if (created)
                failure.fate = fateOfRemoval(removeCreated(), failure.fateError);
            return failure;
        };
        auto startOver = [&] {
            if (created)
                (void)removeCreated();
        };

        try {
            if (!files.fileexists(TextFileName)) {
                hold.emplace();
                // A file that appeared since the test is kept and appended to, never replaced.
                textfile::CreatedFile made = files.CreateTextFile(TextFileName);
                if (made.made)
                    created = made.id;
                if (made.error != 0 && made.error != EEXIST)
                    return fail({SaveStep::Create, made.error, {}, FileFate::NoneCreated});
            }

            step = SaveStep::Open;
            textfile::OpenedStream opened =
                files.OpenTextFile(TextFileName, textfile::IOMode::ForAppending, false);
            if (!opened.stream) {
                // Removed since the existence test: start over, as for a file replaced before
                // the lock.
                if (opened.error == ENOENT && !last) {
                    startOver();
                    continue;
                }
                if (opened.error == 0)
                    return fail({SaveStep::Open, 0, opened.kind, FileFate::NothingWritten});
                // Still no file, as through a link that leads nowhere.
                return fail({SaveStep::Open, opened.error, {},
                    opened.error == ENOENT ? FileFate::NoneCreated : FileFate::Unchanged});
            }

            step = SaveStep::Write;
            const textfile::WriteResult written = opened.stream->WriteRecord(record);
            const Errno closeError = opened.stream->Close();
            switch (written.outcome) {
            case WriteOutcome::Written:
                if (closeError != 0)
                    return SaveFailure{SaveStep::Close, closeError, {}, FileFate::RecordWritten};
                return std::nullopt;
            case WriteOutcome::NameMoved:
                if (!last) {
                    startOver();
                    continue;
                }
                return fail({SaveStep::Recheck, 0, {}, FileFate::NothingWritten});
            case WriteOutcome::LockTimedOut:
                // Removing the created file would wait for the same lock once more.
                return SaveFailure{SaveStep::Lock, 0, {},
                    created ? FileFate::CreatedKeptLocked : FileFate::Unchanged};
            case WriteOutcome::Failed: break;
            }
            if (written.cutBackError != 0)
                return SaveFailure{
                    SaveStep::Write, written.error, {}, FileFate::PartLeft, written.cutBackError};
            return fail({SaveStep::Write, written.error});
        } catch (const std::bad_alloc&) {
            // The record is not in the file: a failed write has been cut back before this.
            return fail({step, ENOMEM, {},
                step == SaveStep::Create ? FileFate::NoneCreated : FileFate::Unchanged});
        }
    }
}

std::string describeFailure(const SaveFailure& failure, std::u16string_view TextFileName)
{
    std::string path = codepage::toUtf8(TextFileName);
    if (failure.step == SaveStep::Close)
        return "The output was written to\n" + path +
            "\nbut closing the file failed: " + std::strerror(failure.error) + ".";
    return "The output was not saved to\n" + path + "\n\n" + reasonText(failure) + " " +
        fateText(failure);
}

} // namespace output
