// Fuzzes the rewriter: every byte outside the replaced expressions is kept, each replaced
// expression is what the input held there, and a second rewrite as the same kind of file, with
// the same quote, changes nothing. The first byte picks the kind of host file.
#include "core/rewrite/Rewrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto host = rewrite::Host(data[0] % (uint8_t(rewrite::Host::Unknown) + 1));
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const rewrite::Rewritten once = rewrite::rewriteScript(input, host);
    const bool le = input.rfind("\xFF\xFE", 0) == 0;
    const bool be = input.rfind("\xFE\xFF", 0) == 0;
    std::string spliced;
    size_t at = 0;
    for (const rewrite::Replacement& r : once.replaced) {
        if (r.offset < at || r.offset + r.length > input.size() || r.length == 0)
            std::abort();
        spliced.append(input, at, r.offset - at);
        for (const char c : r.literal) {
            if (be)
                spliced += '\0';
            spliced += c;
            if (le)
                spliced += '\0';
        }
        at = r.offset + r.length;
    }
    spliced.append(input, at, std::string::npos);
    if (spliced != once.text)
        std::abort();
    if (once.replaced.empty() && once.text != input)
        std::abort();
    // Read as the same kind of file with the same quote: both are found from the text, which the
    // first rewrite changed.
    if (rewrite::rewriteScript(once.text, once.host, false, {}, once.quote).text != once.text)
        std::abort();
    return 0;
}
