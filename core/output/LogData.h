// The text appender: one record added to the end of a file, and what to tell the user when it fails.
#pragma once

#include "core/output/textfile/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace output {

enum class SaveStep {
    Prepare, // the record could not be built, for lack of memory
    Create,
    Open,    // error, or the kind of thing that is not a regular file
    Lock,    // another program held the file locked past the wait
    Recheck, // the name kept leading to another file than the one opened
    Write,
    Close, // the record is in the file
};

// What became of the file when a save failed.
enum class FileFate {
    NotTouched, // the save failed before it looked at the file
    NoneCreated,
    Unchanged,      // an existing file keeps its earlier content
    NothingWritten, // not a regular file, or not the file that was opened
    CreatedRemoved,
    CreatedKeptWritten, // another save wrote to the file this one had created
    CreatedKeptLocked,
    CreatedGone,       // another program removed or replaced the file this one had created
    CreatedNotRemoved, // fateError says why
    PartLeft,          // the failed record could not be cut back out; fateError says why
    RecordWritten,
};

struct SaveFailure {
    SaveStep step;
    textfile::Errno error = 0;
    textfile::FileKind kind = textfile::FileKind::Regular;
    FileFate fate = FileFate::Unchanged;
    textfile::Errno fateError = 0;
};

// Builds the record, creates the file empty when none exists, opens it for appending without
// creating, writes the record and closes it. The record is there in full or not at all, and the
// earlier bytes of an existing file are never touched. An empty file that this call created is
// removed again when a later step fails, runs out of memory included; from its creation to the
// record or the removal, termination signals wait. When another program removes or replaces the
// file between the open and the write, the save starts over, a few times at most.
std::optional<SaveFailure> LogData(
    textfile::FileSystem& files, std::u16string_view TextFileName, std::u16string_view TextToWrite);

// What failed, why, and what became of the file, in UTF-8, for a message box.
std::string describeFailure(const SaveFailure& failure, std::u16string_view TextFileName);

} // namespace output
