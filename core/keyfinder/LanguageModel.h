// The character trigram model that judges how much a decoded text reads like real text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace keyfinder {

// Keep in step with scripts/build-keyfinder-model: the symbols, their order and the file layout.
inline constexpr int kSymbols = 98;         // codes 9, 10, 13 and 32 to 126
inline constexpr int kNoContext = kSymbols; // before the first character
inline constexpr int kContexts = kSymbols + 1;
inline constexpr uint8_t kNotPrintable = 255;
inline constexpr double kCostScale = 16; // a stored cost is -ln p times this
// Set on the symbol of a Windows-1252 letter or sign from 128 to 255, which the model reads as
// the ASCII character it is built on (é as e, « as "), each charged kForeignCost more.
inline constexpr uint8_t kForeign = 128;
inline constexpr uint32_t kForeignCost = 96; // 6 nats

// The ASCII character each of Windows-1252's codes 128 to 255 is read as; 0 for the five codes
// it leaves undefined.
inline constexpr char kWindows1252Base[129] = "E\0,f\".++^%S<O\0Z\0\0''\"\"*--~Ts>o\0zY"
                                              " !cL$Y|S\"Ca\"--R-o+23'uP.,1o\"113?"
                                              "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
                                              "aaaaaaaceeeeiiiidnooooo/ouuuuyty";

constexpr std::array<uint8_t, 256> makeSymbolTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& s : table)
        s = kNotPrintable;
    table[9] = 0;
    table[10] = 1;
    table[13] = 2;
    for (int c = 32; c < 127; ++c)
        table[c] = uint8_t(c - 29);
    for (int c = 128; c < 256; ++c) {
        const char base = kWindows1252Base[c - 128];
        if (base != 0)
            table[c] = uint8_t(table[size_t(uint8_t(base))] | kForeign);
    }
    return table;
}

inline constexpr std::array<uint8_t, 256> kSymbolOf = makeSymbolTable();

// The model's symbol for a code, or kNotPrintable.
constexpr uint8_t symbolOf(int64_t code)
{
    return code >= 0 && code < 256 ? kSymbolOf[size_t(code)] : kNotPrintable;
}

class LanguageModel {
public:
    // The model built into the program.
    static const LanguageModel& builtin();

    // `file` is a model file as the builder writes it; valid() says whether it was one.
    explicit LanguageModel(std::span<const uint8_t> file);

    bool valid() const { return !m_costs.empty(); }

    // Cost of symbol c after the context (a, b), in 1/kCostScale nats.
    uint32_t cost(unsigned a, unsigned b, unsigned c) const
    {
        const unsigned base = ((a & ~kForeign) * kContexts + (b & ~kForeign)) * kSymbols;
        return m_costs[base + (c & ~kForeign)] + (c & kForeign ? kForeignCost : 0);
    }

    // Cost of symbol c with no context.
    uint32_t cost(unsigned c) const { return cost(kNoContext, kNoContext, c); }

    // The stored costs of c after (a, b) for every c, contiguous; no kForeign symbols.
    const uint8_t* row(unsigned a, unsigned b) const
    {
        return m_costs.data() + (a * kContexts + b) * kSymbols;
    }

    // Total cost of a sequence of symbols, none of them kNotPrintable.
    uint64_t cost(std::span<const uint8_t> symbols) const;

private:
    std::span<const uint8_t> m_costs;
};

// The built-in model's score of codes read as text, the mean log likelihood of a code; nothing
// when one of them is not printable.
template <typename Code>
std::optional<double> textScore(std::span<const Code> codes)
{
    std::vector<uint8_t> symbols;
    symbols.reserve(codes.size());
    for (const Code code : codes) {
        const uint8_t symbol = symbolOf(int64_t(code));
        if (symbol == kNotPrintable)
            return std::nullopt;
        symbols.push_back(symbol);
    }
    return -double(LanguageModel::builtin().cost(symbols)) / kCostScale / double(codes.size());
}

} // namespace keyfinder
