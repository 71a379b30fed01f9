// Fuzzes the code-array recogniser: arrays come in text order without overlap, and each one,
// cut out of its text, is found again whole with the same codes; the stream, fed in chunks,
// finds what the whole text gives.
#include "core/extract/CodeArrays.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool same(const extract::CodeArray& a, const extract::CodeArray& b)
{
    return a.begin == b.begin && a.end == b.end && a.line == b.line && a.column == b.column &&
        a.kind == b.kind && a.language == b.language && a.codes == b.codes &&
        a.items.size() == b.items.size();
}

} // namespace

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

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<extract::CodeArray> whole = extract::findCodeArrays(bytes);
    const size_t chunk = size == 0 ? 1 : data[0] % 64 + 1;
    extract::ArrayStream stream;
    std::vector<extract::CodeArray> streamed;
    for (size_t at = 0; at < size; at += chunk)
        stream.feed(bytes.substr(at, chunk), streamed);
    stream.finish(streamed);
    if (streamed.size() != whole.size())
        std::abort();
    for (size_t i = 0; i < whole.size(); ++i)
        if (!same(streamed[i], whole[i]))
            std::abort();
    return 0;
}
