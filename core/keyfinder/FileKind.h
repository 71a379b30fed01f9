// Decoded bytes that are a known kind of file: recognised by signature and structure, not by
// the language model, and named for the preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keyfinder {

inline constexpr int16_t kAnyByte = -1;

// What the start of a file of one kind holds for certain: the known plaintext a key is derived
// from. `likely` is what most files of the kind hold at the start, kAnyByte where they differ.
struct FileSignature {
    std::span<const uint8_t> bytes;
    std::span<const int16_t> likely;
};

std::span<const FileSignature> fileSignatures();

// "a Windows executable (PE32+, 3 sections)", or nothing when the bytes are no file of a known
// kind. `bytes` may be the start of the file only; what lies past it is not checked.
std::optional<std::string> describeFile(std::span<const uint8_t> bytes);

} // namespace keyfinder
