// The text appender: one record added to the end of a file, and what to tell the user when it fails.
#pragma once

#include "core/output/textfile/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace output {

enum class SaveStep { Create, Open, Write, Close };

struct SaveFailure {
    SaveStep step;
    textfile::Errno error;
};

// Creates the file empty when none exists, opens it for appending without creating, writes the
// line and closes it. An empty file that this call created is removed again when a later step
// fails; the earlier bytes of an existing file are never touched.
std::optional<SaveFailure> LogData(
    textfile::FileSystem& files, std::u16string_view TextFileName, std::u16string_view TextToWrite);

// What failed and the system's reason, in UTF-8, for a message box.
std::string describeFailure(const SaveFailure& failure, std::u16string_view TextFileName);

} // namespace output
