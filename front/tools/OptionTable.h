// The rows of a tool's options table, and their part of its --help text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

struct OptionRow {
    std::string_view longName;  // without the leading --
    char shortName = 0;         // 0: none
    std::string_view valueName; // empty: the option takes no value
    std::string_view help;      // lines broken with \n, each short enough for 80 columns
};

// One entry per row, the option in the first 24 columns and its help beside it.
std::string optionHelp(std::span<const OptionRow> rows);

} // namespace cli
