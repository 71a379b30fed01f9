// The key search: candidates per family, each scored as a whole text, then ranked and checked.
#include "core/keyfinder/KeySearch.h"

#include "core/keyfinder/FileKind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace keyfinder {

namespace {

constexpr int64_t kLowestPrintable = 9;
constexpr int64_t kHighestPrintable = 255;
// Shifts per family scored with the full model, the best by single-character cost.
constexpr size_t kShiftCandidates = 40;
constexpr int kMaxFactor = 7;
constexpr int kMaxStep = 3;
// Key bytes per column tried with the full model, the best by single-character cost.
constexpr size_t kColumnCandidates = 48;
// Key lengths refined with the full model, the best by single-character cost.
constexpr size_t kKeyLengthsRefined = 3;
// Each move lowers the cost; a handful is all that real texts take.
constexpr int kWholeKeyMoves = 8;

// Candidates per family of two small keys tried with the full model, the best by
// single-character cost.
constexpr size_t kPairCandidates = 12;
// The 2-byte repeating keys tried with the full model, the best on the first codes.
constexpr size_t kShortKeyCandidates = 4;
constexpr size_t kShortKeyPrefix = 96;
// Known header bytes a repeating key must give beyond those that may have set it.
constexpr size_t kConfirmingBytes = 3;
// The fewest bytes of a file whose repeating key is worked out.
constexpr size_t kShortestKeyedFile = 256;

struct Scored {
    uint64_t cost;
    uint64_t rank; // the cost and what the key's freedom is charged; 0 for a known file kind
    uint64_t complexity;
    Equation equation;
    std::string kind; // the file kind the decoded bytes are, if any
};

// What each family's key is charged when texts are ranked, in model cost units: a family whose
// key picks among more encodings fits a random text more easily.
uint64_t keyCharge(const Equation& equation)
{
    const auto nats = [](double choices) { return uint64_t(std::log(choices) * kCostScale); };
    switch (equation.family) {
    case Family::Rotate: return nats(equation.offset == 0 ? 7 : 7 * 255);
    case Family::AddXor:
    case Family::XorAdd: return nats(255.0 * 255);
    case Family::RepeatingXor:
    case Family::RepeatingAdd: return nats(128) * equation.key.size();
    default: return 0;
    }
}

// A byte key applied to every code: XOR, or subtracted with the wrap at 256.
struct XorKey {
    static constexpr Family family = Family::RepeatingXor;
    static int64_t plain(int64_t x, unsigned k) { return x ^ int64_t(k); }
    static uint8_t moved(uint8_t k, int delta) { return uint8_t(k ^ delta); }
};
struct AddKey {
    static constexpr Family family = Family::RepeatingAdd;
    static int64_t plain(int64_t x, unsigned k) { return (x - int64_t(k)) & 255; }
    static uint8_t moved(uint8_t k, int delta) { return uint8_t(k + delta); }
};

int64_t floorMod(int64_t x, int64_t m)
{
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}

class Search {
public:
    Search(std::span<const Element> elements,
        const std::function<std::span<const Element>()>& whole, const LanguageModel& model) :
        m_elements(elements),
        m_whole(whole), m_model(model), m_symbols(elements.size())
    {
        m_bytes = std::all_of(elements.begin(), elements.end(),
            [](const Element& e) { return e.code >= 0 && e.code <= 255; });
        std::vector<int64_t> codes;
        for (const Element& e : elements)
            codes.push_back(e.code);
        std::sort(codes.begin(), codes.end());
        for (const int64_t c : codes) {
            if (m_distinct.empty() || m_distinct.back().first != c)
                m_distinct.emplace_back(c, 0);
            ++m_distinct.back().second;
        }
    }

    void identityAndShifts()
    {
        std::vector<int64_t> y(m_elements.size());
        for (size_t p = 0; p < y.size(); ++p)
            y[p] = m_elements[p].code;
        shifts(y, [](int64_t t) {
            return t == 0 ? Equation{} : Equation{Family::Shift, 1, t, {}};
        });
    }

    void singleXor()
    {
        // Plain codes are bytes: the key's bits above the lowest 8 are the codes' own.
        int64_t high = -1;
        std::array<bool, 256> seen{};
        for (const Element& e : m_elements) {
            if (e.code < 0 || (high >= 0 && e.code >> 8 != high))
                return;
            high = e.code >> 8;
            seen[size_t(e.code & 255)] = true;
        }
        for (int64_t low = 0; low < 256; ++low) {
            const int64_t key = high << 8 | low;
            if (key == 0 || !allPrintable(seen, low))
                continue;
            for (size_t p = 0; p < m_elements.size(); ++p)
                m_symbols[p] = symbolOf(m_elements[p].code ^ key);
            add(m_model.cost(m_symbols), Equation{Family::Xor, 1, key, {}});
        }
    }

    void affine()
    {
        std::vector<int64_t> y(m_elements.size());
        for (int64_t a = 2; a <= kMaxFactor; ++a) {
            const int64_t r = floorMod(m_elements.front().code, a);
            bool congruent = true;
            for (size_t p = 0; p < y.size() && congruent; ++p) {
                congruent = floorMod(m_elements[p].code, a) == r;
                y[p] = (m_elements[p].code - r) / a;
            }
            if (!congruent)
                continue;
            shifts(y, [a, r](int64_t t) { return Equation{Family::Affine, a, r + a * t, {}}; });
        }
    }

    void positionXor()
    {
        for (size_t p = 0; p < m_elements.size(); ++p) {
            m_symbols[p] = symbolOf(m_elements[p].code ^ (m_elements[p].index & 255));
            if (m_symbols[p] == kNotPrintable)
                return;
        }
        add(m_model.cost(m_symbols), Equation{Family::PositionXor, 1, 0, {}});
    }

    void positionShifts()
    {
        std::vector<int64_t> y(m_elements.size());
        for (int64_t a = -kMaxStep; a <= kMaxStep; ++a) {
            if (a == 0)
                continue;
            for (size_t p = 0; p < y.size(); ++p)
                y[p] = m_elements[p].code - a * m_elements[p].index;
            shifts(y, [a](int64_t t) { return Equation{Family::PositionShift, a, t, {}}; });
        }
    }

    void repeatingXor() { repeatingKey<XorKey>(); }
    void repeatingAdd() { repeatingKey<AddKey>(); }

    void shortKeys()
    {
        shortKey<XorKey>();
        shortKey<AddKey>();
    }

    // (c + a) Xor k and (c Xor a) + k.
    void twoSteps()
    {
        if (m_distinct.back().first > 1023)
            return;
        keyPairs(
            1, 255, 1, 255, [](int64_t x, int a, int k) { return (x ^ k) - a; },
            [](int a, int k) {
                return Equation{Family::AddXor, a, k};
            });
        keyPairs(
            1, 255, 1, 255, [](int64_t x, int a, int k) { return (x - k) ^ a; },
            [](int a, int k) {
                return Equation{Family::XorAdd, a, k};
            });
    }

    // Every byte rotated by 1 to 7 bits, then maybe XORed.
    void payloads();

    void rotations()
    {
        if (!m_bytes)
            return;
        keyPairs(
            1, 7, 0, 255, [](int64_t x, int r, int k) { return rotateRight(x ^ k, r); },
            [](int r, int k) {
                return Equation{Family::Rotate, r, k};
            });
    }

    std::vector<Scored>& found() { return m_found; }

private:
    static bool allPrintable(const std::array<bool, 256>& seen, int64_t low)
    {
        for (size_t v = 0; v < 256; ++v) {
            if (seen[v] && symbolOf(int64_t(v) ^ low) == kNotPrintable)
                return false;
        }
        return true;
    }

    // Every t for which all of y - t are printable, scored; make(t) gives the equation.
    template <class Make>
    void shifts(const std::vector<int64_t>& y, Make make)
    {
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        const int64_t first = *hi - kHighestPrintable;
        const int64_t last = *lo - kLowestPrintable;
        if (first > last)
            return;
        // Not every code in the range is printable: check the distinct values, and score
        // them one character at a time, before the text.
        std::vector<int64_t> sorted(y);
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::pair<int64_t, uint32_t>> distinct;
        for (const int64_t v : sorted) {
            if (distinct.empty() || distinct.back().first != v)
                distinct.emplace_back(v, 0);
            ++distinct.back().second;
        }
        std::vector<std::pair<uint64_t, int64_t>> best;
        for (int64_t t = first; t <= last; ++t) {
            uint64_t cost = 0;
            bool printable = true;
            for (const auto& [v, count] : distinct) {
                const uint8_t symbol = symbolOf(v - t);
                if (symbol == kNotPrintable) {
                    printable = false;
                    break;
                }
                cost += uint64_t(count) * m_model.cost(symbol);
            }
            if (printable)
                best.emplace_back(cost, t);
        }
        std::sort(best.begin(), best.end());
        if (best.size() > kShiftCandidates)
            best.resize(kShiftCandidates);
        for (const auto& [unused, t] : best) {
            for (size_t p = 0; p < y.size(); ++p)
                m_symbols[p] = symbolOf(y[p] - t);
            add(m_model.cost(m_symbols), make(t));
        }
    }

    void add(uint64_t cost, Equation equation)
    {
        const uint64_t complexity = equation.complexity();
        const uint64_t rank = cost + keyCharge(equation);
        m_found.push_back({cost, rank, complexity, std::move(equation), {}});
    }

    // Every pair of keys (a, k) for which plain(x, a, k) is printable for every code, the best
    // by single-character cost scored with the full model; make(a, k) gives the equation.
    template <class Plain, class Make>
    void keyPairs(int aFirst, int aLast, int kFirst, int kLast, Plain plain, Make make)
    {
        std::vector<std::tuple<uint64_t, int, int>> best;
        for (int a = aFirst; a <= aLast; ++a) {
            for (int k = kFirst; k <= kLast; ++k) {
                uint64_t cost = 0;
                bool printable = true;
                size_t unchanged = 0;
                for (const auto& [v, count] : m_distinct) {
                    const int64_t x = plain(v, a, k);
                    const uint8_t symbol = symbolOf(x);
                    if (symbol == kNotPrintable) {
                        printable = false;
                        break;
                    }
                    cost += uint64_t(count) * m_model.cost(symbol);
                    unchanged += x == v ? count : 0;
                }
                // A pair that leaves half the codes as they are ((c + 1) Xor 1 moves only the
                // even ones) is the identity with some codes moved, not an encoding: on a text
                // that reads poorly as it stands, it would win by moving a few letters.
                if (!printable || 2 * unchanged >= m_elements.size())
                    continue;
                if (best.size() == kPairCandidates) {
                    if (cost >= std::get<0>(best.back()))
                        continue;
                    best.pop_back();
                }
                best.emplace(
                    std::upper_bound(best.begin(), best.end(), std::tuple(cost, a, k)), cost, a, k);
            }
        }
        for (const auto& [unused, a, k] : best) {
            for (size_t p = 0; p < m_elements.size(); ++p)
                m_symbols[p] = symbolOf(plain(m_elements[p].code, a, k));
            add(m_model.cost(m_symbols), make(a, k));
        }
    }

    template <class Recognise>
    void structuredFiles(Recognise& recognise);
    template <class Op>
    void repeatingKey();
    template <class Op>
    void shortKey();
    template <class Op>
    void addRepeating(const std::vector<uint8_t>& key, uint64_t cost);

    std::span<const Element> m_elements;
    const std::function<std::span<const Element>()>& m_whole;
    const LanguageModel& m_model;
    std::vector<uint8_t> m_symbols;
    std::vector<Scored> m_found;
    bool m_bytes = false;                                 // every code from 0 to 255
    std::vector<std::pair<int64_t, uint32_t>> m_distinct; // each code once, with its count
};

// The shortest key that repeats to the given one.
std::vector<uint8_t> shortestPeriod(const std::vector<uint8_t>& key)
{
    for (size_t period = 1; period < key.size(); ++period) {
        if (key.size() % period != 0)
            continue;
        bool repeats = true;
        for (size_t i = period; i < key.size() && repeats; ++i)
            repeats = key[i] == key[i - period];
        if (repeats)
            return std::vector<uint8_t>(key.begin(), key.begin() + std::ptrdiff_t(period));
    }
    return key;
}

template <class Op>
void Search::addRepeating(const std::vector<uint8_t>& key, uint64_t cost)
{
    std::vector<uint8_t> reduced = shortestPeriod(key);
    const size_t length = reduced.size();
    if constexpr (Op::family == Family::RepeatingXor) {
        if (length > 1)
            add(cost, Equation{Family::RepeatingXor, 1, 0, std::move(reduced)});
        else if (reduced.front() != 0)
            add(cost, Equation{Family::Xor, 1, reduced.front()});
        else
            add(cost, Equation{});
    } else {
        // One byte is a shift, found as such; without a wrap no Mod is needed.
        if (length < 2)
            return;
        const bool wraps = std::any_of(m_elements.begin(), m_elements.end(),
            [&](const Element& e) { return e.code < reduced[size_t(e.index % int64_t(length))]; });
        add(cost, Equation{Family::RepeatingAdd, wraps ? 1 : 0, 0, std::move(reduced)});
    }
}

template <class Op>
void Search::shortKey()
{
    const size_t n = m_elements.size();
    if (!m_bytes || n < 16)
        return;
    // The key bytes that keep every code of their column printable.
    std::array<std::vector<uint8_t>, 2> feasible;
    for (size_t j = 0; j < 2; ++j) {
        std::array<bool, 256> seen{};
        for (const Element& e : m_elements) {
            if (size_t(e.index % 2) == j)
                seen[size_t(e.code)] = true;
        }
        for (unsigned k = 0; k < 256; ++k) {
            bool printable = true;
            for (unsigned v = 0; v < 256 && printable; ++v)
                printable = !seen[v] || symbolOf(Op::plain(v, k)) != kNotPrintable;
            if (printable)
                feasible[j].push_back(uint8_t(k));
        }
    }
    const size_t m = std::min(n, kShortKeyPrefix);
    std::vector<uint8_t> symbols(m);
    std::vector<std::tuple<uint64_t, uint8_t, uint8_t>> best;
    for (const uint8_t k0 : feasible[0]) {
        for (const uint8_t k1 : feasible[1]) {
            for (size_t p = 0; p < m; ++p) {
                const Element& e = m_elements[p];
                symbols[p] = symbolOf(Op::plain(e.code, e.index % 2 == 0 ? k0 : k1));
            }
            const uint64_t cost = m_model.cost(symbols);
            if (best.size() == kShortKeyCandidates) {
                if (cost >= std::get<0>(best.back()))
                    continue;
                best.pop_back();
            }
            best.emplace(
                std::upper_bound(best.begin(), best.end(), std::tuple(cost, k0, k1)), cost, k0, k1);
        }
    }
    for (const auto& [unused, k0, k1] : best) {
        for (size_t p = 0; p < n; ++p) {
            const Element& e = m_elements[p];
            m_symbols[p] = symbolOf(Op::plain(e.code, e.index % 2 == 0 ? k0 : k1));
        }
        addRepeating<Op>({k0, k1}, m_model.cost(m_symbols));
    }
}

template <class Op>
void Search::repeatingKey()
{
    const size_t n = m_elements.size();
    if (!m_bytes)
        return;
    struct Column {
        std::vector<uint8_t> keys; // candidate key bytes, best single-character cost first
        uint64_t best = 0;
    };
    struct Length {
        size_t length;
        double cost;
        std::vector<Column> columns;
    };
    std::vector<Length> lengths;
    for (size_t length = 2; length <= kMaxKeyLength && n >= kCharactersPerKeyByte * length;
         ++length) {
        std::vector<std::array<uint32_t, 256>> histogram(length);
        for (auto& h : histogram)
            h.fill(0);
        for (const Element& e : m_elements)
            ++histogram[size_t(e.index % int64_t(length))][size_t(e.code)];
        Length candidate{length, 0, std::vector<Column>(length)};
        bool possible = true;
        for (size_t j = 0; j < length && possible; ++j) {
            const auto& h = histogram[j];
            std::vector<std::pair<uint64_t, uint8_t>> costs;
            for (int key = 0; key < 256; ++key) {
                uint64_t cost = 0;
                bool printable = true;
                for (int v = 0; v < 256 && printable; ++v) {
                    if (h[size_t(v)] == 0)
                        continue;
                    const uint8_t s = symbolOf(Op::plain(unsigned(v), unsigned(key)));
                    printable = s != kNotPrintable;
                    if (printable)
                        cost += uint64_t(h[size_t(v)]) * m_model.cost(s);
                }
                if (printable)
                    costs.emplace_back(cost, uint8_t(key));
            }
            possible = !costs.empty();
            if (!possible)
                break;
            std::sort(costs.begin(), costs.end());
            if (costs.size() > kColumnCandidates)
                costs.resize(kColumnCandidates);
            Column& column = candidate.columns[j];
            column.best = costs.front().first;
            for (const auto& c : costs)
                column.keys.push_back(c.second);
            candidate.cost += double(column.best);
        }
        if (!possible)
            continue;
        // Each key byte is a choice among some 128: charge it, or longer keys always win.
        candidate.cost += double(length) * std::log(128.0) * kCostScale;
        lengths.push_back(std::move(candidate));
    }
    std::sort(lengths.begin(), lengths.end(),
        [](const Length& a, const Length& b) { return a.cost < b.cost; });
    if (lengths.size() > kKeyLengthsRefined)
        lengths.resize(kKeyLengthsRefined);

    std::vector<uint8_t> symbols(n);
    std::vector<uint8_t> moved(n);
    for (const Length& candidate : lengths) {
        const size_t length = candidate.length;
        std::vector<uint8_t> key(length);
        std::vector<std::vector<size_t>> positions(length);
        for (size_t p = 0; p < n; ++p)
            positions[size_t(m_elements[p].index % int64_t(length))].push_back(p);
        for (size_t j = 0; j < length; ++j)
            key[j] = candidate.columns[j].keys.front();
        for (size_t p = 0; p < n; ++p)
            symbols[p] = symbolOf(
                Op::plain(m_elements[p].code, key[size_t(m_elements[p].index % int64_t(length))]));
        // The trigrams that a column's characters take part in.
        std::vector<std::vector<size_t>> terms(length);
        for (size_t j = 0; j < length; ++j) {
            for (const size_t p : positions[j]) {
                for (size_t e = p; e < std::min(n, p + 3); ++e) {
                    if (terms[j].empty() || terms[j].back() < e)
                        terms[j].push_back(e);
                }
            }
            std::sort(terms[j].begin(), terms[j].end());
            terms[j].erase(std::unique(terms[j].begin(), terms[j].end()), terms[j].end());
        }
        auto termsCost = [&](size_t j) {
            uint64_t total = 0;
            for (const size_t e : terms[j]) {
                const unsigned a = e >= 2 ? symbols[e - 2] : kNoContext;
                const unsigned b = e >= 1 ? symbols[e - 1] : kNoContext;
                total += m_model.cost(a, b, symbols[e]);
            }
            return total;
        };
        auto improveColumns = [&] {
            bool changed = false;
            for (size_t j = 0; j < length; ++j) {
                // The key byte in place may not be among the column's candidates after a move
                // of the whole key: it stays unless one of them is strictly better.
                uint64_t bestCost = termsCost(j);
                uint8_t bestKey = key[j];
                for (const uint8_t k : candidate.columns[j].keys) {
                    for (const size_t p : positions[j])
                        symbols[p] = symbolOf(Op::plain(m_elements[p].code, k));
                    const uint64_t cost = termsCost(j);
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestKey = k;
                    }
                }
                changed = changed || bestKey != key[j];
                key[j] = bestKey;
                for (const size_t p : positions[j])
                    symbols[p] = symbolOf(Op::plain(m_elements[p].code, bestKey));
            }
            return changed;
        };
        // One key byte at a time, then the whole key moved by one XOR: from a start where every
        // byte is off by the same amount, single bytes cannot climb out.
        auto climb = [&] {
            for (int pass = 0; pass < 3; ++pass) {
                if (!improveColumns())
                    break;
            }
        };
        climb();
        for (int move = 0; move < kWholeKeyMoves; ++move) {
            uint64_t bestCost = m_model.cost(symbols);
            int bestDelta = 0;
            for (int delta = 1; delta < 256; ++delta) {
                bool printable = true;
                for (size_t p = 0; p < n && printable; ++p) {
                    const uint8_t k = key[size_t(m_elements[p].index % int64_t(length))];
                    moved[p] = symbolOf(Op::plain(m_elements[p].code, Op::moved(k, delta)));
                    printable = moved[p] != kNotPrintable;
                }
                if (!printable)
                    continue;
                const uint64_t cost = m_model.cost(moved);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestDelta = delta;
                }
            }
            if (bestDelta == 0)
                break;
            for (size_t j = 0; j < length; ++j)
                key[j] = Op::moved(key[j], bestDelta);
            for (size_t p = 0; p < n; ++p)
                symbols[p] = symbolOf(Op::plain(
                    m_elements[p].code, key[size_t(m_elements[p].index % int64_t(length))]));
            climb();
        }
        addRepeating<Op>(key, m_model.cost(symbols));
    }
}

// Bits per byte of the bytes' own distribution.
double entropy(std::span<const uint8_t> bytes)
{
    std::array<uint32_t, 256> counts{};
    for (const uint8_t b : bytes)
        ++counts[b];
    double bits = 0;
    for (const uint32_t c : counts) {
        if (c > 0)
            bits += double(c) * std::log2(double(bytes.size()) / double(c));
    }
    return bytes.empty() ? 0 : bits / double(bytes.size());
}

// Repeating keys of the compressed kinds, which their first bytes alone do not set: worked out
// over the whole input and borne out by its structure.
template <class Recognise>
void Search::structuredFiles(Recognise& recognise)
{
    if (!m_bytes || m_elements.size() < kShortestKeyedFile)
        return;
    // Codes that read as text are no file under a repeating key (see searchKeys).
    for (const Scored& s : m_found) {
        if (s.kind.empty() &&
            -double(s.rank) / kCostScale / double(m_elements.size()) >= kReadableScore)
            return;
    }
    std::span<const Element> whole = m_whole ? m_whole() : m_elements;
    if (whole.empty())
        whole = m_elements;
    const size_t n = whole.size();
    std::vector<uint8_t> codes(n);
    for (size_t p = 0; p < n; ++p) {
        const Element& e = whole[p];
        // The key's place is the element's: a file has no empty elements.
        if (e.code < 0 || e.code > 255 || e.index - whole.front().index != int64_t(p) ||
            m_elements.front().index != 0 ||
            (p < m_elements.size() && e.code != m_elements[p].code))
            return;
        codes[p] = uint8_t(e.code);
    }
    for (std::vector<uint8_t>& key : fileKeys(codes, kMaxKeyLength, m_elements.size())) {
        std::vector<uint8_t> reduced = shortestPeriod(key);
        if (reduced.size() > 1)
            recognise(Equation{Family::RepeatingXor, 1, 0, std::move(reduced)}, true);
    }
}

void Search::payloads()
{
    const size_t n = m_elements.size();
    std::vector<uint8_t> codes(n);
    for (size_t p = 0; p < n; ++p)
        codes[p] = uint8_t(m_elements[p].code);
    const double codesEntropy = entropy(codes);
    std::vector<uint8_t> bytes(n);
    std::unordered_set<std::u16string> tried;
    // Decodes with the key; a known file kind is listed above every text.
    auto recognise = [&](Equation equation, bool checked = false) {
        if (!tried.insert(equation.text()).second)
            return false;
        for (size_t p = 0; p < n; ++p) {
            const int64_t v = equation.decode(m_elements[p].code, m_elements[p].index);
            if (v < 0 || v > 255)
                return false;
            bytes[p] = uint8_t(v);
        }
        std::optional<std::string> kind = describeFile(bytes);
        if (!kind)
            return false;
        // Among keys that all give a known kind, the likeliest: a wrong key leaves the bytes
        // nearer to random, and each key byte is charged as one more choice of 256.
        std::array<uint32_t, 256> counts{};
        for (const uint8_t b : bytes)
            ++counts[b];
        double nats = 0;
        for (const uint32_t c : counts) {
            if (c > 0)
                nats += double(c) * std::log(double(n) / double(c));
        }
        const size_t keyBytes = equation.family == Family::Identity ? 0
            : equation.family == Family::RepeatingXor               ? equation.key.size()
                                                                    : 1;
        nats += double(keyBytes) * std::log(256.0);
        // A single byte that gives the whole signature beats any repeating key, and a key the
        // file's structure bears out one that only its first bytes set.
        const uint64_t single = equation.family != Family::RepeatingXor ? 0
            : checked                                                   ? uint64_t(1) << 47
                                                                        : uint64_t(1) << 48;
        const uint64_t complexity = equation.complexity();
        m_found.push_back({0, single + uint64_t(nats * kCostScale), complexity, std::move(equation),
            std::move(*kind)});
        return true;
    };
    recognise(Equation{});
    structuredFiles(recognise);
    // The key from the known bytes at the start; a repeating key's other bytes from the byte
    // most frequent in their column, which in executables is 0.
    for (const FileSignature& signature : fileSignatures()) {
        if (n < signature.bytes.size())
            continue;
        const int64_t first = m_elements.front().code;
        const int64_t x = first ^ signature.bytes.front();
        if (x > 0 && x < 256)
            recognise(Equation{Family::Xor, 1, x});
        if (first != signature.bytes.front())
            recognise(Equation{Family::Shift, 1, first - signature.bytes.front()});
        // Too few bytes tell no key from random ones.
        if (!m_bytes || n < kShortestKeyedFile || signature.checked)
            continue;
        for (size_t length = 2; length <= kMaxKeyLength; ++length) {
            std::vector<int> key(length, -1);
            bool consistent = true;
            for (size_t p = 0; p < signature.bytes.size() && consistent; ++p) {
                int& k = key[size_t(m_elements[p].index % int64_t(length))];
                const int derived = int(m_elements[p].code ^ signature.bytes[p]);
                consistent = k < 0 || k == derived;
                k = derived;
            }
            if (!consistent)
                continue;
            std::vector<std::array<uint32_t, 256>> histogram(length);
            for (auto& h : histogram)
                h.fill(0);
            for (const Element& e : m_elements)
                ++histogram[size_t(e.index % int64_t(length))][size_t(e.code)];
            std::vector<int> likely(length, -1);
            for (size_t p = 0; p < std::min(n, signature.likely.size()); ++p) {
                int& k = likely[size_t(m_elements[p].index % int64_t(length))];
                if (k < 0 && signature.likely[p] != kAnyByte)
                    k = int(m_elements[p].code ^ signature.likely[p]);
            }
            // A key byte the signature leaves open: the byte most frequent in its column, which
            // in executables and tables is 0, or the header byte most files have there; both
            // are tried.
            for (const bool headerFirst : {false, true}) {
                std::vector<uint8_t> bytesKey(length);
                for (size_t j = 0; j < length; ++j) {
                    const auto& h = histogram[j];
                    const int mode = int(std::max_element(h.begin(), h.end()) - h.begin());
                    bytesKey[j] = uint8_t(key[j] >= 0         ? key[j]
                            : (headerFirst && likely[j] >= 0) ? likely[j]
                                                              : mode);
                }
                // The signature sets some key bytes whatever the codes are: believe the key
                // only when more speaks for it, header bytes beyond those that set it, or bytes
                // far less random than the codes (a wrong key leaves them as random as before).
                size_t confirmed = 0;
                std::vector<bool> used(length);
                for (size_t p = 0; p < std::min(n, signature.likely.size()); ++p) {
                    const size_t j = size_t(m_elements[p].index % int64_t(length));
                    // A column keyed by its most frequent byte makes that byte 0 by itself.
                    const bool fromHeader = key[j] >= 0 || (headerFirst && likely[j] >= 0);
                    if (signature.likely[p] == kAnyByte || !fromHeader)
                        continue;
                    // The first known byte of a column may have set its key byte.
                    if (used[j])
                        confirmed += (m_elements[p].code ^ bytesKey[j]) == signature.likely[p];
                    used[j] = true;
                }
                if (confirmed < kConfirmingBytes) {
                    std::vector<uint8_t> plain(n);
                    for (size_t p = 0; p < n; ++p)
                        plain[p] = uint8_t(m_elements[p].code ^
                            bytesKey[size_t(m_elements[p].index % int64_t(length))]);
                    if (entropy(plain) > codesEntropy - 0.5)
                        continue;
                }
                std::vector<uint8_t> reduced = shortestPeriod(bytesKey);
                if (reduced.size() > 1)
                    recognise(Equation{Family::RepeatingXor, 1, 0, std::move(reduced)});
            }
        }
    }
}

} // namespace

SearchResult searchKeys(std::span<const Element> elements, const SearchOptions& options)
{
    SearchResult result;
    if (elements.empty())
        return result;
    const LanguageModel& model = options.model ? *options.model : LanguageModel::builtin();
    Search search(elements, options.whole, model);
    using Step = void (Search::*)();
    static constexpr Step kSteps[] = {&Search::identityAndShifts, &Search::singleXor,
        &Search::affine, &Search::positionXor, &Search::positionShifts, &Search::repeatingXor,
        &Search::repeatingAdd, &Search::shortKeys, &Search::twoSteps, &Search::rotations,
        &Search::payloads};
    constexpr size_t kTotal = std::size(kSteps) + 1;
    for (size_t s = 0; s < std::size(kSteps); ++s) {
        if (options.progress && !options.progress(s, kTotal)) {
            result.cancelled = true;
            return result;
        }
        (search.*kSteps[s])();
    }
    if (options.progress && !options.progress(kTotal - 1, kTotal)) {
        result.cancelled = true;
        return result;
    }

    std::vector<Scored>& found = search.found();
    // Codes that read as text are no file under a key that its few known bytes forced. A
    // repeating key also makes a "text" of a file that is mostly zeros, but one that repeats
    // with the key: such a text does not count.
    const bool readable = std::any_of(found.begin(), found.end(), [&](const Scored& s) {
        if (!s.kind.empty() ||
            -double(s.rank) / kCostScale / double(elements.size()) < kReadableScore)
            return false;
        const size_t period = s.equation.key.size();
        if (period < 2 || elements.size() < 2 * period)
            return true;
        size_t repeats = 0;
        for (size_t p = period; p < elements.size(); ++p) {
            repeats += s.equation.decode(elements[p].code, elements[p].index) ==
                s.equation.decode(elements[p - period].code, elements[p - period].index);
        }
        return repeats * 2 < elements.size() - period;
    });
    if (readable) {
        std::erase_if(found, [](const Scored& s) {
            return !s.kind.empty() && s.equation.family == Family::RepeatingXor;
        });
    }
    std::sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) {
        // A known file kind ranks above every text.
        if (a.kind.empty() != b.kind.empty())
            return !a.kind.empty();
        return a.rank != b.rank ? a.rank < b.rank : a.complexity < b.complexity;
    });
    std::unordered_set<std::string> listed;
    bool fileListed = false;
    for (const Scored& s : found) {
        if (result.candidates.size() >= options.count)
            break;
        // Other keys that also make a known kind are forced by its few known bytes: only the
        // likeliest is worth listing.
        if (fileListed && !s.kind.empty())
            continue;
        if (options.progress && !options.progress(kTotal - 1, kTotal)) {
            result.cancelled = true;
            result.candidates.clear();
            return result;
        }
        std::string text(elements.size(), '\0');
        for (size_t p = 0; p < elements.size(); ++p)
            text[p] = char(s.equation.decode(elements[p].code, elements[p].index));
        if (listed.contains(text))
            continue;
        if (options.verify && !options.verify(s.equation, text))
            continue;
        const double score =
            s.kind.empty() ? -double(s.rank) / kCostScale / double(elements.size()) : 0;
        listed.insert(text);
        fileListed = fileListed || !s.kind.empty();
        result.candidates.push_back({s.equation, std::move(text), score, {}, s.kind});
    }
    if (options.progress)
        options.progress(kTotal, kTotal);
    return result;
}

} // namespace keyfinder
