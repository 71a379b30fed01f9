// Key bytes that only a deflate stream's first block header can tell: worked out from the
// header's fields in turn rather than tried 256 ways each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace keyfinder {

// How far a search got, stage by stage: complete code-length codes, headers read to their end,
// and those whose codes came out complete.
struct HeaderSearchCounts {
    size_t codeLengthCodes = 0;
    size_t headersRead = 0;
    size_t headersWhole = 0;
};

// Whether the file under a key holds, given where in the stream its first block's header ends
// (in bits).
using HeaderHolds = std::function<bool(std::span<const uint8_t> key, size_t headerBits)>;

// A key with its open bytes -1, and how much less likely it is than the others, in quarter bits.
struct OpenKey {
    std::vector<int> key;
    unsigned handicap = 0;
};

// The repeating XOR key of `codes` whose open bytes all fall in the first L bytes of the deflate
// stream at `start`, L being the key's length, for one of `keys`: each key under which the
// stream's first block has a dynamic Huffman header that reads whole (complete codes, the lengths
// landing on their count) goes to `holds` with the header's length, the likeliest headers first, and the first it accepts
// is returned. Each header read costs one of `budget`, the search for them a little more.
std::optional<std::vector<uint8_t>> deflateHeaderKey(std::span<const uint8_t> codes, size_t start,
    std::span<const OpenKey> keys, size_t& budget, const HeaderHolds& holds,
    HeaderSearchCounts* counts = nullptr);

} // namespace keyfinder
