// A file's bytes as text, its encoding found as a user expects: a byte-order mark (UTF-8, UTF-16
// LE or BE), else valid UTF-8, else Windows-1252. Every byte but the mark ends up in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace codepage {

enum class TextEncoding : uint8_t { Utf8WithMark, Utf16LE, Utf16BE, Utf8, Windows1252 };

struct DetectedText {
    size_t length = 0; // code units written
    TextEncoding encoding = TextEncoding::Windows1252;
};

// Writes the text into `out`, which must hold bytes.size() code units (the text never needs
// more). UTF-16 of an odd length, and a UTF-8 mark before bytes that are not UTF-8, are read as
// Windows-1252, mark included, so that nothing is lost.
DetectedText decodeDetected(std::string_view bytes, char16_t* out);

} // namespace codepage
