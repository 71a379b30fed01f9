// File kinds: each one's signature and the header fields that must make sense, one table.
#include "core/keyfinder/FileKind.h"

#include "core/keyfinder/DeflateKey.h"
#include "core/keyfinder/KeySearch.h"
#include "core/keyfinder/LanguageModel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include <zlib.h>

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
    FileSignature{kZip, kZipLikely, true},
    FileSignature{kPdf, kPdfLikely, true},
    FileSignature{kGzip, kGzipLikely, true},
    FileSignature{kSevenZip, kSevenZipLikely, true},
    FileSignature{kCab, kCabLikely, true},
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

// Known plaintext for the compressed kinds: a handful of header bytes is too few for a long key,
// so each kind adds what its files hold at places given by the size, and strings they hold
// anywhere; a key is believed only when the structure it implies reads back whole.

// The bytes of a file under a repeating XOR key, decoded where they are read.
class Keyed {
public:
    Keyed(Bytes codes, std::span<const uint8_t> key) : m_codes(codes), m_key(key) {}
    size_t size() const { return m_codes.size(); }
    uint8_t operator[](size_t p) const { return uint8_t(m_codes[p] ^ m_key[p % m_key.size()]); }
    uint32_t le16(size_t at) const
    {
        return at + 2 <= size() ? uint32_t((*this)[at] | (*this)[at + 1] << 8) : 0;
    }
    uint32_t le32(size_t at) const { return at + 4 <= size() ? le16(at) | le16(at + 2) << 16 : 0; }
    bool has(std::string_view text, size_t at) const
    {
        if (at + text.size() > size())
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            if ((*this)[at + i] != uint8_t(text[i]))
                return false;
        }
        return true;
    }
    size_t keyLength() const { return m_key.size(); }

private:
    Bytes m_codes;
    std::span<const uint8_t> m_key;
};

// One guess at what a file holds where: absolute offsets and their bytes.
struct Fact {
    size_t at;
    uint8_t byte;
};
using Guess = std::vector<Fact>;

void addBytes(Guess& guess, size_t at, std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        guess.push_back({at + i, uint8_t(bytes[i])});
}

void addLe32(Guess& guess, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        guess.push_back({at + i, uint8_t(value >> (8 * i))});
}

// Deflate input read to check a gzip stream: far more than a wrong key survives; and for a key
// out of millions of headers, with the same header followed by random bits as many times.
constexpr size_t kInflatedCheck = 2048;
constexpr size_t kLongInflatedCheck = 65536;
constexpr int kControls = 8;
// Less than this that inflates without error names a key only when the stream ends in view.
constexpr size_t kLeastInflated = 512;

// Inflates the start of a raw deflate stream, in pieces: a wrong key fails in the first.
class Inflater {
public:
    Inflater() { m_ready = inflateInit2(&m_stream, -15) == Z_OK; }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // True when the bytes from `at` inflate without error as far as the check reads (unless
    // `toItsEnd`), or, when that is the rest of the file, the stream ends 8 bytes before it with
    // the CRC and size its trailer gives.
    bool inflates(const Keyed& b, size_t at, bool toItsEnd, size_t check = kInflatedCheck)
    {
        m_start.clear();
        if (!m_ready || inflateReset(&m_stream) != Z_OK)
            return false;
        const size_t end = std::min(b.size(), at + check);
        size_t piece = 64;
        int status = Z_OK;
        uLong crc = crc32(0, nullptr, 0);
        while (at < end && status == Z_OK) {
            const size_t count = std::min(piece, end - at);
            for (size_t i = 0; i < count; ++i)
                m_in[i] = b[at + i];
            at += count;
            piece = m_in.size();
            m_stream.next_in = m_in.data();
            m_stream.avail_in = uInt(count);
            do {
                m_stream.next_out = m_out.data();
                m_stream.avail_out = uInt(m_out.size());
                status = inflate(&m_stream, Z_BLOCK);
                const size_t made = m_out.size() - m_stream.avail_out;
                crc = crc32(crc, m_out.data(), uInt(made));
                m_start.insert(m_start.end(), m_out.data(),
                    m_out.data() +
                        std::min(made, kStartKept - std::min(kStartKept, m_start.size())));
                // Real streams keep their first block for thousands of bytes; random bits
                // end one soon, and the stored block after it checks only its length.
                if (status == Z_OK && (m_stream.data_type & 128) && !(m_stream.data_type & 64) &&
                    m_stream.total_in < kLeastInflated)
                    return false;
            } while (status == Z_OK && m_stream.avail_in > 0);
            if (status == Z_BUF_ERROR)
                status = Z_OK;
        }
        // A short stretch of random bits inflates now and then: too little to believe.
        if (status == Z_OK)
            return !toItsEnd && m_stream.total_in >= kLeastInflated;
        const size_t left = m_stream.avail_in + (b.size() - at);
        if (status != Z_STREAM_END || left != 8)
            return false;
        return b.le32(b.size() - 8) == uint32_t(crc) &&
            b.le32(b.size() - 4) == uint32_t(m_stream.total_out);
    }

    // The first bytes the last call inflated.
    std::span<const uint8_t> start() const { return m_start; }

private:
    static constexpr size_t kStartKept = 4096;

    z_stream m_stream{};
    bool m_ready = false;
    std::array<uint8_t, 512> m_in{};
    std::array<uint8_t, 32768> m_out{};
    std::vector<uint8_t> m_start;
};

// Whether inflated bytes read as text: every one printable and the model's score at least the
// threshold a candidate's text must reach.
bool readsAsText(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kLeastInflated)
        return false;
    const std::optional<double> score = textScore(bytes);
    return score && *score >= kReadableScore;
}

struct Checker {
    Inflater inflater;
    std::vector<uint8_t> scratch;
};

void gzipGuesses(size_t n, std::vector<Guess>& out)
{
    // gzip -n as Debian builds its documentation, then the other compression levels and a name.
    for (const char xfl : {2, 0, 4}) {
        Guess guess;
        addBytes(guess, 0, std::string_view("\x1F\x8B\x08\0\0\0\0\0", 8));
        guess.push_back({8, uint8_t(xfl)});
        guess.push_back({9, 3});
        // When the whole file is here, its trailer's size of the text is under 64 KiB, or
        // under 16 MiB; likeliest first.
        for (const size_t zeros : {2u, 0u, 1u}) {
            // Deflate adds at most 5 bytes per 64 KiB stored: a larger file holds more text.
            if ((zeros > 0 && n < 64) || (zeros == 2 && n > 65536 + 64))
                continue;
            Guess whole = guess;
            for (size_t z = 1; z <= zeros; ++z)
                whole.push_back({n - z, 0});
            out.push_back(std::move(whole));
        }
    }
    Guess named;
    addBytes(named, 0, std::string_view("\x1F\x8B\x08\x08", 4));
    named.push_back({9, 3});
    out.push_back(std::move(named));
}

bool gzipHolds(const Keyed& b, Checker& checker)
{
    if (b.size() < 18 || !b.has("\x1F\x8B\x08", 0) || (b[3] & 0xE0) != 0)
        return false;
    size_t at = 10;
    const uint8_t flags = b[3];
    if (flags & 0x04)
        at += 2 + b.le16(10);
    for (const uint8_t field : {uint8_t(0x08), uint8_t(0x10)}) {
        if (!(flags & field))
            continue;
        while (at < b.size() && at < 4096 && b[at] != 0)
            ++at;
        ++at;
    }
    if (flags & 0x02)
        at += 2;
    // A block of the reserved type is no deflate stream. A stored block checks only its
    // length, which one key in 65536 gets right: it counts only when the stream ends in view.
    if (at + 16 > b.size())
        return false;
    const uint8_t type = b[at] & 0x06;
    if (type == 0x06 || (type == 0 && b.size() - at > kInflatedCheck))
        return false;
    return checker.inflater.inflates(b, at, type == 0);
}

bool printableName(const Keyed& b, size_t at, size_t length)
{
    if (length == 0 || at + length > b.size())
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (b[at + i] < 0x20 || b[at + i] == 0x7F)
            return false;
    }
    return true;
}

void zipGuesses(size_t n, std::vector<Guess>& out)
{
    // A Java archive starts with its META-INF/ folder, stored, no CRC, no size.
    for (const uint32_t extra : {4u, 0u}) {
        for (const std::string_view start :
            {std::string_view("\x0A\0\0\x08\0\0", 6), std::string_view("\x14\0\0\x08\0\0", 6),
                std::string_view("\x0A\0\0\0\0\0", 6), std::string_view("\x14\0\0\0\0\0", 6)}) {
            Guess guess;
            addBytes(guess, 0, "PK\x03\x04");
            addBytes(guess, 4, start);
            addLe32(guess, 14, 0);
            addLe32(guess, 18, 0);
            addLe32(guess, 22, 0);
            addBytes(guess, 26, std::string_view("\x09\0", 2));
            guess.push_back({28, uint8_t(extra)});
            guess.push_back({29, 0});
            addBytes(guess, 30, "META-INF/");
            if (extra == 4)
                addBytes(guess, 39, std::string_view("\xFE\xCA\0\0", 4));
            addBytes(guess, 39 + extra, "PK\x03\x04");
            out.push_back(std::move(guess));
        }
    }
    // Any first entry: the version, flags and method most archivers write, sizes under 16 MiB.
    for (const uint8_t version : {0x14, 0x0A, 0x2D}) {
        for (const uint16_t flags : {0x0000, 0x0800, 0x0008, 0x0808}) {
            for (const uint8_t method : {8, 0}) {
                Guess guess;
                addBytes(guess, 0, "PK\x03\x04");
                guess.push_back({4, version});
                guess.push_back({5, 0});
                guess.push_back({6, uint8_t(flags)});
                guess.push_back({7, uint8_t(flags >> 8)});
                guess.push_back({8, method});
                guess.push_back({9, 0});
                for (const size_t at : {21u, 25u, 27u, 29u})
                    guess.push_back({at, 0});
                // The end record, when the whole archive is here and has no comment.
                if (n >= 22 + 46) {
                    Guess whole = guess;
                    addBytes(whole, n - 22, std::string_view("PK\x05\x06\0\0\0\0", 8));
                    addBytes(whole, n - 2, std::string_view("\0\0", 2));
                    out.push_back(std::move(whole));
                }
                out.push_back(std::move(guess));
            }
        }
    }
}

// The end record's central directory lands on its first entry, right before the record.
bool zipEndHolds(const Keyed& b)
{
    if (b.size() < 22 + 46 || !b.has("PK\x05\x06", b.size() - 22))
        return false;
    const size_t end = b.size() - 22;
    const uint32_t entries = b.le16(end + 8);
    const uint32_t size = b.le32(end + 12);
    const uint32_t offset = b.le32(end + 16);
    return entries != 0 && entries == b.le16(end + 10) && b.le32(end + 4) == 0 &&
        uint64_t(offset) + size == end && b.has("PK\x01\x02", offset);
}

// How far an entry's data is looked through for the descriptor that ends it.
constexpr size_t kDescriptorLookedFor = 65536;

bool zipHolds(const Keyed& b, Checker&)
{
    if (zipEndHolds(b))
        return true;
    // The chain of entry headers, each one's sizes leading to the next.
    size_t at = 0;
    size_t headers = 0;
    for (int hop = 0; hop < 64 && at + 30 <= b.size(); ++hop) {
        if (b.has("PK\x01\x02", at) || b.has("PK\x05\x06", at))
            return headers >= 1;
        if (!b.has("PK\x03\x04", at))
            return false;
        const uint32_t flags = b.le16(at + 6);
        const uint32_t method = b.le16(at + 8);
        const uint32_t size = b.le32(at + 18);
        const uint32_t name = b.le16(at + 26);
        const uint32_t extra = b.le16(at + 28);
        if (b.le16(at + 4) > 100 || (method != 0 && method != 8 && method != 12 && method != 14))
            return false;
        if (!printableName(b, at + 30, std::min<size_t>(name, b.size() - at - 30)))
            return false;
        ++headers;
        at += 30 + name + extra;
        if ((flags & 0x08) && size == 0) {
            // The sizes follow the data: its descriptor is where the size it gives ends it.
            const size_t data = at;
            const size_t last = std::min(b.size(), data + kDescriptorLookedFor);
            while (at + 16 <= last && !(b.has("PK\x07\x08", at) && b.le32(at + 8) == at - data))
                ++at;
            if (at + 16 > last)
                return headers >= 2;
        }
        at += size;
        if ((flags & 0x08) && b.has("PK\x07\x08", at))
            at += 16;
    }
    return headers >= 2;
}

constexpr std::string_view kZipStrings[] = {std::string_view("PK\x03\x04\x14\0", 6),
    std::string_view("PK\x03\x04\x0A\0", 6), std::string_view("PK\x01\x02\x14\0", 6), "META-INF/",
    "MANIFEST.MF", ".class", "PK\x07\x08", ".dist-info/", "__init__.py"};

void pdfGuesses(size_t, std::vector<Guess>& out)
{
    // The line of bytes above 127 that most writers put second, so that the file passes as
    // binary, as pdfTeX, Acrobat, Ghostscript and Word write it; or any second line.
    for (const std::string_view line :
        {std::string_view("\n%\xD0\xD4\xC5\xD8\n"), std::string_view("\n%\xE2\xE3\xCF\xD3\n"),
            std::string_view("\r%\xE2\xE3\xCF\xD3\r\n"), std::string_view("\n%\xC7\xEC\x8F\xA2\n"),
            std::string_view("\r\n%\xB5\xB5\xB5\xB5\r\n"), std::string_view()}) {
        Guess guess;
        addBytes(guess, 0, "%PDF-1.");
        addBytes(guess, 8, line);
        out.push_back(std::move(guess));
    }
}

bool pdfText(uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t'; }

bool pdfHolds(const Keyed& b, Checker&)
{
    if (b.size() < 64 || !b.has("%PDF-1.", 0) || b[7] < '0' || b[7] > '9')
        return false;
    // The first stream's length as its dictionary gives it, and its end where it says.
    // Near the start, so that checking many keys stays quick.
    const size_t limit = std::min<size_t>(b.size(), 1024);
    for (size_t at = 8; at + 8 < limit; ++at) {
        if (!b.has("/Length ", at))
            continue;
        size_t p = at + 8;
        uint64_t length = 0;
        while (p < limit && b[p] >= '0' && b[p] <= '9' && length < (1u << 30))
            length = length * 10 + (b[p++] - '0');
        if (p == at + 8)
            continue;
        // From the header to "stream" the object is text, every byte of the key in it.
        size_t stream = p;
        while (stream + 6 < limit && !b.has("stream", stream)) {
            if (!pdfText(b[stream]) && stream > 16)
                return false;
            ++stream;
        }
        if (stream + 6 >= limit || stream - at < 2 * b.keyLength())
            return false;
        size_t data = stream + 6;
        if (b.has("\r\n", data))
            data += 2;
        else if (b[data] == '\n')
            ++data;
        size_t end = data + length;
        if (end + 9 > b.size())
            return stream - at >= 4 * b.keyLength();
        while (end < data + length + 2 && (b[end] == '\r' || b[end] == '\n'))
            ++end;
        return b.has("endstream", end);
    }
    // No stream near the start: objects that end where they should.
    size_t ends = 0;
    for (size_t at = 8; at + 7 < limit; ++at)
        ends += b.has("endobj", at) && (b[at - 1] == '\n' || b[at - 1] == '\r');
    return ends >= 3;
}

constexpr std::string_view kPdfStrings[] = {"endstream\n", "endobj\n", " 0 obj\n<<", ">>\nstream\n",
    "/Length ", "/Filter /FlateDecode", "/Type /", " 0 R", ">>\nendobj\n", "\nendobj\n"};

void sevenZipGuesses(size_t n, std::vector<Guess>& out)
{
    Guess start;
    addBytes(start, 0, std::string_view("7z\xBC\xAF\x27\x1C\0\x04", 8));
    // The next header's offset under 16 MiB and its size under 64 KiB.
    for (const size_t at : {15u, 16u, 17u, 18u, 19u, 22u, 23u, 24u, 25u, 26u, 27u})
        start.push_back({at, 0});
    // The whole archive: the next header ends it, so its size gives its offset.
    if (n > 32 + 8) {
        for (size_t size = 1; size < std::min<size_t>(n - 32, 512); ++size) {
            Guess whole = start;
            addLe32(whole, 12, uint32_t(n - 32 - size));
            whole.push_back({20, uint8_t(size)});
            whole.push_back({21, uint8_t(size >> 8)});
            out.push_back(std::move(whole));
        }
    }
    out.push_back(std::move(start));
}

bool sevenZipHolds(const Keyed& b, Checker& checker)
{
    if (b.size() < 32 || !b.has("7z\xBC\xAF\x27\x1C", 0) || b[6] != 0)
        return false;
    std::vector<uint8_t>& header = checker.scratch;
    header.resize(20);
    for (size_t i = 0; i < 20; ++i)
        header[i] = b[12 + i];
    return crc32(0, header.data(), 20) == b.le32(8);
}

void cabinetGuesses(size_t n, std::vector<Guess>& out)
{
    // One folder, fewer than 256 files, version 1.3, no reserved areas, and the first file's
    // entry after the header: as gcab and makecab write a small cabinet.
    Guess guess;
    addBytes(guess, 0, std::string_view("MSCF\0\0\0\0", 8));
    addLe32(guess, 12, 0);
    addLe32(guess, 16, 44);
    addLe32(guess, 20, 0);
    addBytes(guess, 24, std::string_view("\x03\x01\x01\0", 4));
    addBytes(guess, 29, std::string_view("\0\0\0", 3));
    guess.push_back({34, 0});
    guess.push_back({35, 0});
    guess.push_back({38, 0});
    guess.push_back({39, 0});
    guess.push_back({47, 0});
    addLe32(guess, 48, 0);
    guess.push_back({52, 0});
    guess.push_back({53, 0});
    // The cabinet's size is the payload's when the whole of it is here.
    Guess whole = guess;
    addLe32(whole, 8, uint32_t(n));
    out.push_back(std::move(whole));
    out.push_back(std::move(guess));
}

bool cabinetHolds(const Keyed& b, Checker&)
{
    if (b.size() < 64 || !b.has(std::string_view("MSCF\0\0\0\0", 8), 0) || b[24] != 3 ||
        b[25] != 1 || b.le32(12) != 0 || b.le32(20) != 0 || (b.le16(30) & 0x04))
        return false;
    const uint32_t size = b.le32(8);
    const uint32_t files = b.le32(16);
    if (size < b.size() || files < 44 || files >= size || b.le16(26) == 0 || b.le16(28) == 0)
        return false;
    // The file entry's name, and the data blocks: each one's size leads to the next.
    if (files + 17 <= b.size() && !printableName(b, files + 16, 1))
        return false;
    size_t at = b.le32(36);
    const uint32_t blocks = b.le16(40);
    const bool mszip = (b.le16(42) & 0x0F) == 1;
    size_t checked = 0;
    for (uint32_t i = 0; i < blocks && at + 10 <= b.size(); ++i) {
        if (b.le16(at + 6) > 32768 || (mszip && !b.has("CK", at + 8)))
            return false;
        at += 8 + b.le16(at + 4);
        ++checked;
    }
    return size == b.size() ? at == size && checked == blocks : checked >= 1;
}

struct Structure {
    Bytes signature;
    void (*guesses)(size_t n, std::vector<Guess>& out);
    std::span<const std::string_view> strings;
    bool (*holds)(const Keyed& bytes, Checker& checker);
    // Where a deflate stream follows the bytes every guess knows: its first block's header
    // tells the key bytes they leave open.
    size_t deflateAt = 0;
};

const std::array kStructures = {
    Structure{kGzip, gzipGuesses, {}, gzipHolds, 10},
    Structure{kZip, zipGuesses, kZipStrings, zipHolds},
    Structure{kPdf, pdfGuesses, kPdfStrings, pdfHolds},
    Structure{kSevenZip, sevenZipGuesses, {}, sevenZipHolds},
    Structure{kCab, cabinetGuesses, {}, cabinetHolds},
};

// Key bytes a column may still take, tried against the structure: 256 per open column.
constexpr size_t kOpenColumnsTried = 2;
// Checks of one kind's keys for one input, so that a hostile one costs a bounded time.
constexpr size_t kCheckBudget = size_t(1) << 18;
// Deflate headers read for one input's longer keys, and how much less likely each later guess
// at the bytes before the stream is, in quarter bits.
constexpr size_t kHeaderBudget = size_t(3) << 20;
constexpr unsigned kGuessHandicap = 4;
// Open key bytes the header search works out on the zlib checks alone: with 5 or 6, among the
// millions of headers it reads one in a thousand random inputs had one that inflates whatever the
// check reads (a few KiB).
constexpr size_t kMostHeaderColumns = 4;
// With 5 or 6 a key is believed only when what it inflates reads as text: such headers give
// random bytes for random bits.
constexpr size_t kMostTextHeaderColumns = 6;
// Bytes looked through for a byte frequent in its column, and the share of the column's bytes
// it must be (one in 8: compressed bytes come near it only in columns of 30 bytes or fewer).
constexpr size_t kColumnsLookedAt = 65536;
constexpr size_t kPeakShare = 8;

class KeySolver {
public:
    KeySolver(Bytes codes, size_t searched) :
        m_codes(codes), m_searched(std::min(searched, codes.size()))
    {
    }

    std::vector<std::vector<uint8_t>> solve(size_t longest)
    {
        std::vector<std::vector<uint8_t>> keys;
        std::vector<Guess> guesses;
        for (const Structure& structure : kStructures) {
            guesses.clear();
            structure.guesses(m_codes.size(), guesses);
            std::vector<size_t> found;
            m_checks = 0;
            // Keys that the known bytes all but set first, so that the budget goes to the
            // many tries of two open columns last.
            for (size_t open = 1; open <= kOpenColumnsTried; ++open) {
                for (m_length = 2; m_length <= longest; ++m_length) {
                    // A key found repeats to every multiple of its length.
                    if (std::any_of(found.begin(), found.end(),
                            [&](size_t f) { return m_length % f == 0; }) ||
                        !startsWithKeyed(structure.signature))
                        continue;
                    for (const Guess& guess : guesses) {
                        if (std::optional<std::vector<uint8_t>> key =
                                tryGuess(structure, guess, open)) {
                            keys.push_back(std::move(*key));
                            found.push_back(m_length);
                            break;
                        }
                    }
                }
            }
        }
        // The header search costs its whole budget on bytes that are no stream: only where no
        // kind's key was found and the codes look compressed under every key length.
        if (!keys.empty() || structuredUnderSomeLength(longest))
            return keys;
        for (const Structure& structure : kStructures) {
            if (structure.deflateAt > 0) {
                guesses.clear();
                structure.guesses(m_codes.size(), guesses);
                headerKeys(structure, guesses, longest, keys);
            }
        }
        return keys;
    }

private:
    // The signature's bytes may set the key in one column twice: they must agree.
    bool startsWithKeyed(Bytes signature) const
    {
        if (m_codes.size() < signature.size())
            return false;
        for (size_t p = m_length; p < signature.size(); ++p) {
            if ((m_codes[p] ^ signature[p]) != (m_codes[p - m_length] ^ signature[p - m_length]))
                return false;
        }
        return true;
    }

    // The keys too long for their open bytes to be tried every way, where those all fall in the
    // deflate stream's first bytes: one search over every length and guess, likeliest first.
    void headerKeys(const Structure& structure, const std::vector<Guess>& guesses, size_t longest,
        std::vector<std::vector<uint8_t>>& keys)
    {
        std::vector<OpenKey> open;
        unsigned handicap = 0;
        for (const Guess& guess : guesses) {
            std::vector<bool> before(structure.deflateAt);
            for (const Fact& fact : guess) {
                if (fact.at < before.size())
                    before[fact.at] = true;
            }
            if (std::find(before.begin(), before.end(), false) != before.end())
                continue;
            const size_t first = open.size();
            for (m_length = structure.deflateAt + kOpenColumnsTried + 1; m_length <= longest;
                 ++m_length) {
                std::optional<std::vector<int>> key = guessedKey(guess);
                const size_t columns = key ? size_t(std::count(key->begin(), key->end(), -1)) : 0;
                if (!key || !startsWithKeyed(structure.signature) || columns <= kOpenColumnsTried ||
                    columns > kMostTextHeaderColumns ||
                    std::any_of(
                        open.begin(), open.end(), [&](const OpenKey& k) { return k.key == *key; }))
                    continue;
                open.push_back({std::move(*key), handicap});
            }
            if (open.size() > first)
                handicap += kGuessHandicap;
        }
        size_t budget = kHeaderBudget;
        bool asText = false;
        const auto holds = [&](std::span<const uint8_t> key, size_t headerBits) {
            if (!structure.holds(Keyed(m_codes, key), m_checker) ||
                (asText && !readsAsText(m_checker.inflater.start())) ||
                !m_checker.inflater.inflates(
                    Keyed(m_codes, key), structure.deflateAt, false, kLongInflatedCheck))
                return false;
            for (int round = 0; round < kControls; ++round) {
                if (inflatesAnything(key, structure.deflateAt, headerBits, round))
                    return false;
            }
            return true;
        };
        // The keys with few open bytes first, each a small search; then the others, whose
        // every key must give text.
        const auto many = std::stable_partition(open.begin(), open.end(), [](const OpenKey& k) {
            return size_t(std::count(k.key.begin(), k.key.end(), -1)) <= kMostHeaderColumns;
        });
        const std::vector<OpenKey> few(open.begin(), many), more(many, open.end());
        for (const std::vector<OpenKey>* searched : {&few, &more}) {
            asText = searched == &more;
            if (searched->empty())
                continue;
            if (std::optional<std::vector<uint8_t>> key =
                    deflateHeaderKey(m_codes, structure.deflateAt, *searched, budget, holds)) {
                keys.push_back(std::move(*key));
                return;
            }
        }
    }

    // Among millions of headers a few take random bits as a stream: codes for short distances
    // only, the end of the block rare. Such a header is no evidence: the same header followed by
    // random bits inflates as far as the check reads.
    bool inflatesAnything(std::span<const uint8_t> key, size_t start, size_t headerBits, int round)
    {
        std::vector<uint8_t>& control = m_checker.scratch;
        control.resize(std::min(m_codes.size(), start + kInflatedCheck));
        const Keyed keyed(m_codes, key);
        const size_t whole = start + headerBits / 8;
        std::minstd_rand random{uint32_t(headerBits) * 16 + uint32_t(round) + 1};
        for (size_t p = 0; p < control.size(); ++p)
            control[p] = p <= whole ? keyed[p] : uint8_t(random() >> 8);
        if (whole < control.size()) {
            const uint8_t kept = uint8_t((1u << (headerBits % 8)) - 1);
            control[whole] = uint8_t((control[whole] & kept) | (random() >> 8 & ~kept));
        }
        const uint8_t none[] = {0};
        return m_checker.inflater.inflates(Keyed(control, none), start, false);
    }

    // Whether, under some key length, a byte stands out in the columns as 0 does in executables
    // and tables: compressed bytes under any key have none.
    bool structuredUnderSomeLength(size_t longest) const
    {
        const size_t n = std::min(m_codes.size(), kColumnsLookedAt);
        for (size_t length = 1; length <= longest; ++length) {
            size_t peaks = 0;
            for (size_t j = 0; j < length; ++j) {
                std::array<uint32_t, 256> counts{};
                for (size_t p = j; p < n; p += length)
                    ++counts[m_codes[p]];
                peaks += *std::max_element(counts.begin(), counts.end());
            }
            if (peaks * kPeakShare > n)
                return true;
        }
        return false;
    }

    // The key bytes the guess sets, -1 where it sets none; nothing when two of its bytes
    // disagree on one.
    std::optional<std::vector<int>> guessedKey(const Guess& guess) const
    {
        std::vector<int> key(m_length, -1);
        for (const Fact& fact : guess) {
            if (fact.at >= m_codes.size())
                continue;
            int& k = key[fact.at % m_length];
            const int derived = m_codes[fact.at] ^ fact.byte;
            if (k >= 0 && k != derived)
                return std::nullopt;
            k = derived;
        }
        return key;
    }

    // The key the guess gives when it leaves up to `mostOpen` columns open, or exactly that many
    // when more than one.
    std::optional<std::vector<uint8_t>> tryGuess(
        const Structure& structure, const Guess& guess, size_t mostOpen)
    {
        std::optional<std::vector<int>> guessed = guessedKey(guess);
        if (!guessed)
            return std::nullopt;
        std::vector<int>& key = *guessed;
        if (!structure.strings.empty())
            fillFromStrings(structure.strings, key);
        std::vector<size_t> open;
        for (size_t j = 0; j < m_length; ++j) {
            if (key[j] < 0)
                open.push_back(j);
        }
        if (open.size() > mostOpen || (mostOpen > 1 && open.size() < mostOpen))
            return std::nullopt;
        std::vector<uint8_t> bytes(m_length);
        for (size_t j = 0; j < m_length; ++j)
            bytes[j] = uint8_t(std::max(key[j], 0));
        const size_t tries = size_t(1) << (8 * open.size());
        for (size_t t = 0; t < tries; ++t) {
            if (m_checks++ >= kCheckBudget)
                return std::nullopt;
            for (size_t o = 0; o < open.size(); ++o)
                bytes[open[o]] = uint8_t(t >> (8 * o));
            if (structure.holds(Keyed(m_codes, bytes), m_checker))
                return bytes;
        }
        return std::nullopt;
    }

    // Where a string the kind is full of decodes under the key bytes known so far, it gives the
    // open columns it covers; a column is taken when the strings agree on it.
    void fillFromStrings(std::span<const std::string_view> strings, std::vector<int>& key) const
    {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::array<uint32_t, 256>> votes(m_length);
            for (auto& v : votes)
                v.fill(0);
            bool anyOpen = false;
            for (const std::string_view text : strings) {
                for (size_t p = 0; p + text.size() <= m_searched; ++p) {
                    size_t known = 0;
                    bool match = true;
                    bool open = false;
                    for (size_t i = 0; i < text.size() && match; ++i) {
                        const int k = key[(p + i) % m_length];
                        if (k < 0)
                            open = true;
                        else if ((m_codes[p + i] ^ k) == uint8_t(text[i]))
                            ++known;
                        else
                            match = false;
                    }
                    // Two known bytes that agree leave one wrong place in 65536.
                    if (!match || !open || known < 2)
                        continue;
                    anyOpen = true;
                    for (size_t i = 0; i < text.size(); ++i) {
                        const size_t j = (p + i) % m_length;
                        if (key[j] < 0)
                            votes[j][m_codes[p + i] ^ uint8_t(text[i])] += uint32_t(known - 1);
                    }
                }
            }
            if (!anyOpen)
                return;
            bool changed = false;
            for (size_t j = 0; j < m_length; ++j) {
                if (key[j] >= 0)
                    continue;
                const auto& v = votes[j];
                const size_t top = size_t(std::max_element(v.begin(), v.end()) - v.begin());
                uint32_t second = 0;
                for (size_t x = 0; x < 256; ++x) {
                    if (x != top)
                        second = std::max(second, v[x]);
                }
                if (v[top] >= 2 && v[top] >= 2 * second) {
                    key[j] = int(top);
                    changed = true;
                }
            }
            if (!changed)
                return;
        }
    }

    Bytes m_codes;
    size_t m_length = 2;
    size_t m_searched;
    size_t m_checks = 0;
    Checker m_checker;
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

std::vector<std::vector<uint8_t>> fileKeys(
    std::span<const uint8_t> codes, size_t longest, size_t searched)
{
    return KeySolver(codes, searched).solve(longest);
}

} // namespace keyfinder
