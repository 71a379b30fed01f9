// Payloads that are files: each kind named from its header, and its key found from the known
// bytes under XOR, a shift and a repeating XOR key, ranked above any text.
#include "core/keyfinder/FileKind.h"
#include "core/keyfinder/KeyFinder.h"

#include "core/decoder/Decoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using keyfinder::Equation;
using keyfinder::Family;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// `header` at the start of 800 bytes that are half zeros, as in most files' headers and tables.
Bytes file(std::initializer_list<uint8_t> header)
{
    std::mt19937 random(3);
    Bytes b(800);
    for (uint8_t& x : b)
        x = random() % 2 ? uint8_t(random()) : 0;
    std::copy(header.begin(), header.end(), b.begin());
    return b;
}

Bytes windowsExecutable()
{
    Bytes b = file({'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF});
    std::fill(b.begin() + 14, b.begin() + 0x100, 0);
    put32(b, 0x3C, 0x80);
    b[0x80] = 'P';
    b[0x81] = 'E';
    put16(b, 0x84, 0x8664);
    put16(b, 0x86, 3);
    put16(b, 0x96, 0x22);
    put16(b, 0x98, 0x20B);
    put16(b, 0x98 + 68, 3);
    return b;
}

Bytes elfExecutable()
{
    Bytes b = file({0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x3E, 0});
    return b;
}

void putText(Bytes& b, size_t at, std::string_view text)
{
    std::copy(text.begin(), text.end(), b.begin() + std::ptrdiff_t(at));
}

// One entry, stored, its central directory entry and the end record.
Bytes zipArchive()
{
    Bytes b = file({'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0});
    const size_t data = b.size() - 22 - 46 - 5 - 35;
    std::fill(b.begin() + 10, b.begin() + 30, 0);
    put32(b, 18, uint32_t(data));
    put32(b, 22, uint32_t(data));
    put16(b, 26, 5);
    putText(b, 30, "a.txt");
    const size_t central = 35 + data;
    std::fill(b.begin() + std::ptrdiff_t(central), b.end(), 0);
    putText(b, central, "PK\x01\x02");
    put16(b, central + 28, 5);
    putText(b, central + 46, "a.txt");
    const size_t end = b.size() - 22;
    putText(b, end, "PK\x05\x06");
    put16(b, end + 8, 1);
    put16(b, end + 10, 1);
    put32(b, end + 12, uint32_t(end - central));
    put32(b, end + 16, uint32_t(central));
    return b;
}

uint32_t crc32(const uint8_t* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// One stored deflate block and the trailer with its size.
Bytes gzipData()
{
    Bytes b = file({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 3, 1});
    const uint32_t length = uint32_t(b.size() - 15 - 8);
    put16(b, 11, length);
    put16(b, 13, ~length & 0xFFFF);
    put32(b, b.size() - 8, crc32(b.data() + 15, length));
    put32(b, b.size() - 4, length);
    return b;
}

Bytes pdfDocument()
{
    const std::string_view head = "%PDF-1.7\n1 0 obj\n<<\n/Length 600\n/Filter /FlateDecode\n>>\n"
                                  "stream\n";
    const std::string_view tail = "\nendstream\nendobj\n2 0 obj\n<<\n/Type /Page\n>>\nendobj\n";
    Bytes b = file({});
    b.resize(head.size() + 600 + tail.size());
    putText(b, 0, head);
    putText(b, head.size() + 600, tail);
    return b;
}

// The start header points at a next header that ends the archive, and its CRC holds.
Bytes sevenZipArchive()
{
    Bytes b = file({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4});
    std::fill(b.begin() + 8, b.begin() + 32, 0);
    put32(b, 12, uint32_t(b.size() - 32 - 40));
    put32(b, 20, 40);
    put32(b, 8, crc32(b.data() + 12, 20));
    return b;
}

// One folder of one MSZIP block and four files, the first one's name after the header.
Bytes cabinet()
{
    Bytes b = file({'M', 'S', 'C', 'F', 0, 0, 0, 0});
    std::fill(b.begin() + 8, b.begin() + 60, 0);
    put32(b, 8, uint32_t(b.size()));
    put32(b, 16, 44);
    b[24] = 3;
    b[25] = 1;
    put16(b, 26, 1);
    put16(b, 28, 4);
    put32(b, 36, 200);
    put16(b, 40, 1);
    put16(b, 42, 1);
    putText(b, 60, "COPYING");
    b[67] = 0;
    put16(b, 200 + 4, uint32_t(b.size() - 208));
    put16(b, 200 + 6, 32768);
    putText(b, 208, "CK");
    return b;
}

Bytes compoundFile()
{
    Bytes b = file({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0x3E, 0, 3, 0, 0xFE, 0xFF, 9, 0, 6, 0});
    return b;
}

struct KindRow {
    const char* name;
    Bytes bytes;
    const char* kind;
};

std::vector<KindRow> kinds()
{
    return {
        {"PE", windowsExecutable(), "a Windows executable (PE32+, 3 sections)"},
        {"ELF", elfExecutable(), "an ELF 64-bit shared object (x86-64)"},
        {"ZIP", zipArchive(), "a ZIP archive (1 entry)"},
        {"PDF", pdfDocument(), "a PDF document (version 1.7)"},
        {"gzip", gzipData(), "gzip-compressed data"},
        {"7-Zip", sevenZipArchive(), "a 7-Zip archive"},
        {"cabinet", cabinet(), "a Windows cabinet (4 files)"},
        {"OLE", compoundFile(), "an OLE compound file (version 3)"},
    };
}

TEST(FileKind, NamesEachKindFromItsHeader)
{
    for (const KindRow& row : kinds()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keyfinder::describeFile(row.bytes), row.kind);
    }
    // A signature alone is not enough where the header says more.
    Bytes noPeHeader = windowsExecutable();
    noPeHeader[0x80] = 'X';
    EXPECT_EQ(keyfinder::describeFile(noPeHeader), std::nullopt);
    Bytes badElf = elfExecutable();
    badElf[6] = 7;
    EXPECT_EQ(keyfinder::describeFile(badElf), std::nullopt);
    EXPECT_EQ(keyfinder::describeFile(Bytes{'M', 'Z'}), std::nullopt);
}

TEST(FileKind, KeyFromTheKnownBytesAndTheKindInThePreview)
{
    const Equation keys[] = {
        {},
        {Family::Xor, 1, 0x5A},
        {Family::Shift, 1, 300},
        {Family::RepeatingXor, 1, 0, {17, 250, 3}},
    };
    const script::EngineFactory engines = script::defaultEngineFactory();
    for (const KindRow& row : kinds()) {
        for (const Equation& key : keys) {
            const std::u16string equation = key.text();
            SCOPED_TRACE(
                std::string(row.name) + " under " + std::string(equation.begin(), equation.end()));
            std::string codes;
            for (size_t p = 0; p < row.bytes.size(); ++p)
                codes += (p ? "," : "") +
                    std::to_string(keyfinder::encode(key, row.bytes[p], int64_t(p)));
            const std::u16string encoded(codes.begin(), codes.end());
            const auto result = keyfinder::findEquations(encoded, u",", engines);
            ASSERT_FALSE(result.candidates.empty());
            const keyfinder::Candidate& first = result.candidates.front();
            EXPECT_EQ(keyfinder::previewOf(first), row.kind);
            EXPECT_EQ(first.equation.text(), key.text());
            EXPECT_EQ(keyfinder::formatScore(first.score), "0.000");
            decoder::DecodeRequest request;
            request.separator = u",";
            request.equation = first.equation.text();
            const decoder::DecodeOutcome decoded =
                decoder::Decoding::run(request, encoded, engines);
            ASSERT_EQ(decoded.end, decoder::DecodeEnd::Done);
            EXPECT_EQ(decoded.text.size(), row.bytes.size());
        }
    }
}

TEST(FileKind, LongKeyOfACompressedKindFromItsStructure)
{
    // Their few header bytes set no 12-byte key: the rest comes from the size, the strings and
    // the structure that only the right key makes whole.
    const Equation key{
        Family::RepeatingXor, 1, 0, {201, 7, 99, 148, 33, 250, 18, 77, 160, 5, 231, 64}};
    const script::EngineFactory engines = script::defaultEngineFactory();
    for (const KindRow& row : kinds()) {
        SCOPED_TRACE(row.name);
        std::string codes;
        for (size_t p = 0; p < row.bytes.size(); ++p)
            codes +=
                (p ? "," : "") + std::to_string(keyfinder::encode(key, row.bytes[p], int64_t(p)));
        const auto result =
            keyfinder::findEquations(std::u16string(codes.begin(), codes.end()), u",", engines);
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(keyfinder::previewOf(result.candidates.front()), row.kind);
        EXPECT_EQ(result.candidates.front().equation.text(), key.text());
    }
}

// Text as gzip -9n writes it: one dynamic block, the header Debian's documentation has.
Bytes gzipText()
{
    std::mt19937 random(11);
    const char* words[] = {"the", "package", "now", "builds", "with", "new", "upstream", "release",
        "fix", "for", "bug", "in", "documentation", "changelog", "maintainer", "closes:", "and",
        "update", "standards", "version", "to", "debian", "policy", "patch", "from"};
    std::string text;
    while (text.size() < 40000) {
        text += "  * ";
        for (int w = 0; w < 9; ++w)
            text += std::string(words[random() % std::size(words)]) + (w < 8 ? " " : "");
        text += " (#" + std::to_string(100000 + random() % 900000) + ").\n";
    }
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, uLong(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = uInt(text.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(FileKind, KeyOfGzipFromItsFirstBlockHeader)
{
    // Its 10 known bytes leave 3 to 6 key bytes open, all in the deflate block's header.
    const Bytes plain = gzipText();
    ASSERT_GT(plain.size(), 4096u);
    ASSERT_EQ((plain[10] >> 1) & 3, 2);
    struct Row {
        const char* name;
        std::vector<uint8_t> key;
        size_t length;
        bool found;
    };
    const Row rows[] = {
        {"13-byte key, whole file", {9, 200, 31, 77, 140, 3, 250, 66, 18, 99, 171, 5, 230},
            plain.size(), true},
        {"14-byte key, its first 4 KiB", {140, 21, 9, 201, 77, 3, 180, 66, 254, 99, 17, 5, 230, 41},
            4096, true},
        // 17 is too long to be looked for: nothing, rather than a key the header alone gives.
        {"17-byte key", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, plain.size(),
            false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes codes(plain.begin(), plain.begin() + std::ptrdiff_t(row.length));
        for (size_t p = 0; p < codes.size(); ++p)
            codes[p] ^= row.key[p % row.key.size()];
        const std::vector<std::vector<uint8_t>> keys = keyfinder::fileKeys(codes, 16, codes.size());
        if (row.found)
            EXPECT_EQ(keys, std::vector<std::vector<uint8_t>>{row.key});
        else
            EXPECT_TRUE(keys.empty());
    }
    // Random bytes behind the signature under a key with five or six bytes open: some header
    // fits, but what it inflates is no text.
    std::mt19937 random(5);
    for (const size_t length : {15u, 16u}) {
        Bytes codes(3000);
        for (size_t p = 0; p < codes.size(); ++p)
            codes[p] = p < 10 ? plain[p] : uint8_t(random());
        for (size_t p = 0; p < codes.size(); ++p)
            codes[p] ^= uint8_t(37 * (p % length) + 11);
        EXPECT_TRUE(keyfinder::fileKeys(codes, 16, codes.size()).empty()) << length;
    }
}

TEST(FileKind, TextUnderALongKeyIsNoFile)
{
    // Its key bytes can be chosen to give any signature and header zeros: the text wins.
    const std::string text =
        "This program is free software: you can redistribute it and/or modify it under the "
        "terms of the licence, either version 3 of the licence, or (at your option) any later "
        "version. It is distributed in the hope that it will be useful, but without any "
        "warranty; without even the implied warranty of merchantability or fitness for a "
        "particular purpose. See the licence for more details.\n";
    const Equation key{
        Family::RepeatingXor, 1, 0, {54, 178, 108, 198, 198, 74, 179, 198, 186, 75, 213, 16, 60}};
    std::string codes;
    for (size_t p = 0; p < text.size(); ++p)
        codes +=
            (p ? "," : "") + std::to_string(keyfinder::encode(key, uint8_t(text[p]), int64_t(p)));
    const auto result = keyfinder::findEquations(
        std::u16string(codes.begin(), codes.end()), u",", script::defaultEngineFactory());
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_EQ(result.candidates.front().kind, "");
    EXPECT_EQ(result.candidates.front().text, text);
}

} // namespace
