// File kinds: each one's signature and the header fields that must make sense, one table.
#include "core/keyfinder/FileKind.h"

#include <array>
#include <cstring>

namespace keyfinder {

namespace {

using Bytes = std::span<const uint8_t>;

uint32_t le16(Bytes b, size_t at)
{
    return at + 2 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8) : 0;
}

uint32_t le32(Bytes b, size_t at)
{
    return at + 4 <= b.size() ? le16(b, at) | le16(b, at + 2) << 16 : 0;
}

bool startsWith(Bytes b, Bytes prefix, size_t at = 0)
{
    return b.size() >= at + prefix.size() &&
        std::memcmp(b.data() + at, prefix.data(), prefix.size()) == 0;
}

std::string plural(uint32_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

constexpr int16_t _ = kAnyByte;

constexpr uint8_t kMz[] = {'M', 'Z'};
constexpr int16_t kMzLikely[] = {'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xB8,
    0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, _, _, 0, 0};
constexpr uint8_t kElf[] = {0x7F, 'E', 'L', 'F'};
constexpr int16_t kElf64[] = {
    0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, _, 0, _, 0, 1, 0, 0, 0};
constexpr int16_t kElf32[] = {
    0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, _, 0, _, 0, 1, 0, 0, 0};
constexpr uint8_t kZip[] = {'P', 'K', 3, 4};
// The local header of the first entry: sizes and name length under 16 MiB, 64 KiB, 256.
constexpr int16_t kZipLikely[] = {
    'P', 'K', 3, 4, _, 0, _, 0, _, 0, _, _, _, _, _, _, _, _, _, _, _, 0, _, _, _, 0, _, 0, _, 0};
constexpr uint8_t kPdf[] = {'%', 'P', 'D', 'F', '-', '1', '.'};
constexpr int16_t kPdfLikely[] = {'%', 'P', 'D', 'F', '-', '1', '.'};
constexpr uint8_t kGzip[] = {0x1F, 0x8B, 8};
// As gzip -n writes it on Unix: no name, no time.
constexpr int16_t kGzipLikely[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 3};
constexpr uint8_t kSevenZip[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0};
// The start header: the next header's offset under 16 MiB and its size under 64 KiB.
constexpr int16_t kSevenZipLikely[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, _, _, _, _, _, _, _, _,
    0, 0, 0, 0, 0, _, _, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kCab[] = {'M', 'S', 'C', 'F', 0, 0, 0, 0};
// The header of a cabinet under 16 MiB, version 1.3, one of a set.
constexpr int16_t kCabLikely[] = {'M', 'S', 'C', 'F', 0, 0, 0, 0, _, _, _, 0, 0, 0, 0, 0, _, 0, 0,
    0, 0, 0, 0, 0, 3, 1, _, 0, _, 0, 0, 0, _, _, 0, 0};
constexpr uint8_t kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int16_t kOleLikely[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0, _, 0, 0xFE, 0xFF, _, 0, 6, 0, 0, 0, 0, 0, 0, 0};

const std::array kSignatures = {
    FileSignature{kMz, kMzLikely},
    FileSignature{kElf, kElf64},
    FileSignature{kElf, kElf32},
    FileSignature{kZip, kZipLikely},
    FileSignature{kPdf, kPdfLikely},
    FileSignature{kGzip, kGzipLikely},
    FileSignature{kSevenZip, kSevenZipLikely},
    FileSignature{kCab, kCabLikely},
    FileSignature{kOle, kOleLikely},
};

std::optional<std::string> portableExecutable(Bytes b)
{
    const uint32_t pe = le32(b, 0x3C);
    constexpr uint8_t kPe[] = {'P', 'E', 0, 0};
    if (pe < 0x40 || !startsWith(b, kPe, pe))
        return std::nullopt;
    const uint32_t sections = le16(b, pe + 6);
    const uint32_t characteristics = le16(b, pe + 22);
    const uint32_t magic = le16(b, pe + 24);
    if (b.size() >= pe + 26 && magic != 0x10B && magic != 0x20B)
        return std::nullopt;
    const uint32_t subsystem = le16(b, pe + 24 + 68);
    std::string what = "a Windows executable";
    if (subsystem >= 10 && subsystem <= 13)
        what = "an EFI executable";
    else if (characteristics & 0x2000)
        what = "a Windows DLL";
    std::string format = magic == 0x20B ? "PE32+" : magic == 0x10B ? "PE32" : "PE";
    return what + " (" + format + ", " + plural(sections, "section", "sections") + ")";
}

std::optional<std::string> elf(Bytes b)
{
    if (b.size() < 20 || (b[4] != 1 && b[4] != 2) || (b[5] != 1 && b[5] != 2) || b[6] != 1)
        return std::nullopt;
    const bool little = b[5] == 1;
    const uint32_t type = little ? le16(b, 16) : uint32_t(b[16] << 8 | b[17]);
    const uint32_t machine = little ? le16(b, 18) : uint32_t(b[18] << 8 | b[19]);
    const char* kinds[] = {nullptr, "relocatable file", "executable", "shared object", "core dump"};
    if (type < 1 || type > 4)
        return std::nullopt;
    std::string out = std::string("an ELF ") + (b[4] == 2 ? "64" : "32") + "-bit " + kinds[type];
    struct Machine {
        uint32_t number;
        const char* name;
    };
    constexpr Machine kMachines[] = {{3, "x86"}, {0x28, "ARM"}, {0x3E, "x86-64"}, {0xB7, "AArch64"},
        {0xF3, "RISC-V"}, {0x08, "MIPS"}, {0x15, "PowerPC64"}, {0x16, "S/390"}};
    for (const Machine& m : kMachines) {
        if (m.number == machine)
            return out + " (" + m.name + ")";
    }
    return out;
}

std::optional<std::string> zip(Bytes b)
{
    if (b.size() >= 30 && (le16(b, 4) > 100 || le16(b, 8) > 99))
        return std::nullopt;
    // The end-of-central-directory record counts the entries, when the whole file is here.
    constexpr uint8_t kEnd[] = {'P', 'K', 5, 6};
    const size_t lowest = b.size() > 22 + 0xFFFF ? b.size() - 22 - 0xFFFF : 0;
    for (size_t at = b.size() >= 22 ? b.size() - 22 : 0; b.size() >= 22 && at + 1 > lowest; --at) {
        if (startsWith(b, kEnd, at) && at + 22 + le16(b, at + 20) == b.size())
            return "a ZIP archive (" + plural(le16(b, at + 10), "entry", "entries") + ")";
        if (at == 0)
            break;
    }
    return std::string("a ZIP archive");
}

std::optional<std::string> pdf(Bytes b)
{
    if (b.size() < 8 || b[7] < '0' || b[7] > '9')
        return std::nullopt;
    return std::string("a PDF document (version 1.") + char(b[7]) + ")";
}

std::optional<std::string> gzip(Bytes b)
{
    // No reserved flag, and the compression level and system as gzip writes them.
    if ((b.size() >= 4 && (b[3] & 0xE0) != 0) ||
        (b.size() >= 10 && ((b[8] != 0 && b[8] != 2 && b[8] != 4) || (b[9] > 13 && b[9] != 255))))
        return std::nullopt;
    std::string out = "gzip-compressed data";
    // The original name, when the header keeps one.
    if (b.size() > 10 && (b[3] & 0x08) && !(b[3] & 0x04)) {
        std::string name;
        for (size_t i = 10; i < b.size() && b[i] != 0 && name.size() < 40; ++i)
            name.push_back(b[i] >= 32 && b[i] < 127 ? char(b[i]) : '?');
        if (!name.empty())
            out += " (was " + name + ")";
    }
    return out;
}

std::optional<std::string> sevenZip(Bytes b)
{
    if (b.size() >= 8 && b[7] > 4)
        return std::nullopt;
    return std::string("a 7-Zip archive");
}

std::optional<std::string> cabinet(Bytes b)
{
    // Version 1.3, at least one folder and file, each file's entry 16 bytes or more.
    if (b.size() >= 30 &&
        (b[24] != 3 || b[25] != 1 || le16(b, 26) == 0 || le16(b, 28) == 0 ||
            le32(b, 8) < 36 + 16 * le16(b, 28) || le32(b, 16) >= le32(b, 8)))
        return std::nullopt;
    if (b.size() < 30)
        return std::string("a Windows cabinet");
    return "a Windows cabinet (" + plural(le16(b, 28), "file", "files") + ")";
}

std::optional<std::string> compoundFile(Bytes b)
{
    const uint32_t major = le16(b, 26);
    // The byte order mark, and sectors of 512 bytes (version 3) or 4096 (version 4).
    if (b.size() >= 34 &&
        ((major != 3 && major != 4) || le16(b, 28) != 0xFFFE ||
            le16(b, 30) != (major == 3 ? 9u : 12u) || le16(b, 32) != 6))
        return std::nullopt;
    return std::string("an OLE compound file") +
        (b.size() >= 30 ? " (version " + std::to_string(major) + ")" : "");
}

struct Kind {
    Bytes signature;
    std::optional<std::string> (*describe)(Bytes);
};

const std::array kKinds = {
    Kind{kMz, portableExecutable},
    Kind{kElf, elf},
    Kind{kZip, zip},
    Kind{kPdf, pdf},
    Kind{kGzip, gzip},
    Kind{kSevenZip, sevenZip},
    Kind{kCab, cabinet},
    Kind{kOle, compoundFile},
};

} // namespace

std::span<const FileSignature> fileSignatures() { return kSignatures; }

std::optional<std::string> describeFile(std::span<const uint8_t> bytes)
{
    for (const Kind& kind : kKinds) {
        if (startsWith(bytes, kind.signature))
            return kind.describe(bytes);
    }
    return std::nullopt;
}

} // namespace keyfinder
