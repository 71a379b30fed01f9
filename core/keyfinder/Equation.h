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
    Rotate,        // c rotated left by a bits (1 to 7) as a byte, then Xor k (0 for none)
    RepeatingAdd,  // c + key(i Mod n), wrapping at 256 when a is 1
    AddXor,        // (c + a) Xor k
    XorAdd,        // (c Xor a) + k
};

// A byte rotated right by r bits: what undoes a rotation left by r.
constexpr int64_t rotateRight(int64_t x, int64_t r) { return (x >> r | x << (8 - r)) & 255; }

struct Equation {
    Equation() = default;
    Equation(Family f, int64_t a, int64_t k, std::vector<uint8_t> bytes = {}) :
        family(f), factor(a), offset(k), key(std::move(bytes))
    {
    }

    Family family = Family::Identity;
    // Affine: the multiplier; PositionShift: the step per element; Rotate: the bits;
    // RepeatingAdd: 1 when the sum wraps at 256; AddXor: what was added; XorAdd: the XOR key.
    int64_t factor = 1;
    // Shift, Affine, PositionShift, XorAdd: the added constant; Xor, AddXor, Rotate: the XOR key.
    int64_t offset = 0;
    std::vector<uint8_t> key; // RepeatingXor, RepeatingAdd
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
        case Family::Rotate: return rotateRight(x ^ offset, factor);
        case Family::RepeatingAdd: {
            const int64_t c = x - key[size_t(i % int64_t(key.size()))];
            return factor == 1 ? c & 255 : c;
        }
        case Family::AddXor: return (x ^ offset) - factor;
        case Family::XorAdd: return (x - offset) ^ factor;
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
    std::u16string keyText() const;    // Array(...)(%INDEX% Mod n)
};

// The encoded code for the plain code c of element number i: what decode() undoes. Used by the
// tests and the benchmarks to make samples.
int64_t encode(const Equation& equation, int64_t c, int64_t i);

} // namespace keyfinder
