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
// A kind whose structure is `checked` has its repeating keys from fileKeys instead.
struct FileSignature {
    std::span<const uint8_t> bytes;
    std::span<const int16_t> likely;
    bool checked = false;
};

std::span<const FileSignature> fileSignatures();

// "a Windows executable (PE32+, 3 sections)", or nothing when the bytes are no file of a known
// kind. `bytes` may be the start of the file only; what lies past it is not checked.
std::optional<std::string> describeFile(std::span<const uint8_t> bytes);

// The repeating XOR keys of 2 to `longest` bytes under which `codes`, every code of the input,
// are a compressed file (gzip, ZIP, PDF, 7-Zip, cabinet) whose structure holds: worked out from
// the bytes its kind has at known places, its size and the strings it is full of, then checked
// by reading the structure they imply (the stream inflates, the entry headers lead to one
// another, a header's CRC matches). `searched` codes from the start are looked through for the
// strings.
std::vector<std::vector<uint8_t>> fileKeys(
    std::span<const uint8_t> codes, size_t longest, size_t searched);

} // namespace keyfinder
