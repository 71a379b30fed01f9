// Text made safe for one line of a terminal or a line-by-line reader: controls written as escapes.
#include "front/tools/ControlEscape.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/VisibleText.h"

namespace cli {

std::string escapeControls(std::u16string_view text, bool quotes)
{
    return codepage::toUtf8(decoder::escapeControls(text, quotes));
}

} // namespace cli
