// The rows of a tool's options table, and their part of its --help text.
#include "front/tools/OptionTable.h"

namespace cli {

namespace {

constexpr size_t kHelpColumn = 24;

} // namespace

std::string optionHelp(std::span<const OptionRow> rows)
{
    std::string text;
    for (const OptionRow& row : rows) {
        std::string line = "  ";
        line += row.shortName ? std::string("-") + row.shortName + ", " : std::string(4, ' ');
        line += "--";
        line += row.longName;
        if (!row.valueName.empty())
            line += " " + std::string(row.valueName);
        if (line.size() + 2 > kHelpColumn)
            line += "\n" + std::string(kHelpColumn, ' ');
        else
            line.resize(kHelpColumn, ' ');
        for (size_t from = 0; from <= row.help.size();) {
            size_t end = row.help.find('\n', from);
            if (end == std::string_view::npos)
                end = row.help.size();
            if (from > 0)
                line += std::string(kHelpColumn, ' ');
            line += row.help.substr(from, end - from);
            line += '\n';
            from = end + 1;
        }
        text += line;
    }
    return text;
}

} // namespace cli
