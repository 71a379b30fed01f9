// Fuzzes the code-array recogniser: arrays come in text order without overlap, and each one,
// cut out of its text, is found again whole with the same codes.
#include "core/extract/CodeArrays.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes stand for U+0000 to U+00FF: every character the patterns look at is among them.
    std::u16string text(data, data + size);
    const std::vector<extract::CodeArray> arrays = extract::findCodeArrays(text);
    size_t previousEnd = 0;
    for (const extract::CodeArray& array : arrays) {
        if (array.begin < previousEnd || array.end <= array.begin || array.end > text.size() ||
            array.codes.empty())
            std::abort();
        previousEnd = array.end;
        const std::vector<extract::CodeArray> again = extract::findCodeArrays(
            std::u16string_view(text).substr(array.begin, array.end - array.begin));
        if (again.size() != 1 || again[0].codes != array.codes)
            std::abort();
    }
    return 0;
}
