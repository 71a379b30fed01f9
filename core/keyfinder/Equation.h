// A proposed decoding: a family of encodings, its key, and the inverse equation as typed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace keyfinder {

// In order of simplicity: among equations that give the same text the first family wins.
enum class Family : uint8_t {
    Identity,      // c
    Shift,         // c + k
    Xor,           // c Xor k
    Affine,        // a * c + k
    PositionXor,   // c Xor (i Mod 256)
    PositionShift, // c + a * i + k
    RepeatingXor,  // c Xor key(i Mod n)
};

struct Equation {
    Equation() = default;
    Equation(Family f, int64_t a, int64_t k, std::vector<uint8_t> bytes = {}) :
        family(f), factor(a), offset(k), key(std::move(bytes))
    {
    }

    Family family = Family::Identity;
    int64_t factor = 1;       // Affine: the multiplier; PositionShift: the step per element
    int64_t offset = 0;       // Shift, Affine, PositionShift: the added constant; Xor: the key
    std::vector<uint8_t> key; // RepeatingXor
    // How the element is read and numbered: the code as the engine's language reads it (empty
    // for %CHARCODE% itself), and the element number of the first code.
    std::u16string code;
    int64_t firstIndex = 0;

    // The plain code for the encoded code x of element number i.
    int64_t decode(int64_t x, int64_t i) const
    {
        i -= firstIndex;
        switch (family) {
        case Family::Identity: return x;
        case Family::Shift: return x - offset;
        case Family::Xor: return x ^ offset;
        case Family::Affine: return (x - offset) / factor;
        case Family::PositionXor: return x ^ (i & 255);
        case Family::PositionShift: return x - factor * i - offset;
        case Family::RepeatingXor: return x ^ key[size_t(i % int64_t(key.size()))];
        }
        return x;
    }

    // The inverse in the engine's language, e.g. "(%CHARCODE% - 5) \ 3"; numbers only, so that
    // upper-casing the equation changes nothing.
    std::u16string text() const;

    // Orders equations that give the same text: smaller is simpler.
    uint64_t complexity() const;

    friend bool operator==(const Equation&, const Equation&) = default;

private:
    std::u16string familyText() const; // over %CHARCODE% and %INDEX% themselves
};

// The encoded code for the plain code c of element number i: what decode() undoes. Used by the
// tests and the benchmarks to make samples.
int64_t encode(const Equation& equation, int64_t c, int64_t i);

} // namespace keyfinder
