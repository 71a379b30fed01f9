// The key search: candidates per family, each scored as a whole text, then ranked and checked.
#include "core/keyfinder/KeySearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace keyfinder {

namespace {

constexpr int64_t kLowestPrintable = 9;
constexpr int64_t kHighestPrintable = 126;
constexpr int kMaxFactor = 7;
constexpr int kMaxStep = 3;
// Key bytes per column tried with the full model, the best by single-character cost.
constexpr size_t kColumnCandidates = 48;
// Key lengths refined with the full model, the best by single-character cost.
constexpr size_t kKeyLengthsRefined = 3;
// Each move lowers the cost; a handful is all that real texts take.
constexpr int kWholeKeyMoves = 8;

struct Scored {
    uint64_t cost;
    uint64_t complexity;
    Equation equation;
};

int64_t floorMod(int64_t x, int64_t m)
{
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}

class Search {
public:
    Search(std::span<const Element> elements, const LanguageModel& model) :
        m_elements(elements), m_model(model), m_symbols(elements.size())
    {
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
        int64_t high = -1;
        std::array<bool, 128> seen{};
        for (const Element& e : m_elements) {
            if (e.code < 0 || (high >= 0 && e.code >> 7 != high))
                return;
            high = e.code >> 7;
            seen[size_t(e.code & 127)] = true;
        }
        for (int64_t low = 0; low < 128; ++low) {
            const int64_t key = high << 7 | low;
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

    void repeatingXor();

    std::vector<Scored>& found() { return m_found; }

private:
    static bool allPrintable(const std::array<bool, 128>& seen, int64_t low)
    {
        for (size_t v = 0; v < 128; ++v) {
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
        // Below 32 only 9, 10 and 13 are printable: check the distinct values before the text.
        std::vector<int64_t> distinct(y);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int64_t t = first; t <= last; ++t) {
            if (!std::all_of(distinct.begin(), distinct.end(),
                    [t](int64_t v) { return symbolOf(v - t) != kNotPrintable; }))
                continue;
            for (size_t p = 0; p < y.size(); ++p)
                m_symbols[p] = symbolOf(y[p] - t);
            add(m_model.cost(m_symbols), make(t));
        }
    }

    void add(uint64_t cost, Equation equation)
    {
        const uint64_t complexity = equation.complexity();
        m_found.push_back({cost, complexity, std::move(equation)});
    }

    std::span<const Element> m_elements;
    const LanguageModel& m_model;
    std::vector<uint8_t> m_symbols;
    std::vector<Scored> m_found;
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

void Search::repeatingXor()
{
    const size_t n = m_elements.size();
    for (const Element& e : m_elements) {
        if (e.code < 0 || e.code > 255)
            return;
    }
    const uint8_t* unigram = m_model.row(kNoContext, kNoContext);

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
                    const uint8_t s = symbolOf(v ^ key);
                    printable = s != kNotPrintable;
                    if (printable)
                        cost += uint64_t(h[size_t(v)]) * unigram[s];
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
            symbols[p] =
                symbolOf(m_elements[p].code ^ key[size_t(m_elements[p].index % int64_t(length))]);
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
                        symbols[p] = symbolOf(m_elements[p].code ^ k);
                    const uint64_t cost = termsCost(j);
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestKey = k;
                    }
                }
                changed = changed || bestKey != key[j];
                key[j] = bestKey;
                for (const size_t p : positions[j])
                    symbols[p] = symbolOf(m_elements[p].code ^ bestKey);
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
                    moved[p] = symbolOf(m_elements[p].code ^ k ^ delta);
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
                key[j] = uint8_t(key[j] ^ bestDelta);
            for (size_t p = 0; p < n; ++p)
                symbols[p] = symbolOf(
                    m_elements[p].code ^ key[size_t(m_elements[p].index % int64_t(length))]);
            climb();
        }
        std::vector<uint8_t> reduced = shortestPeriod(key);
        Equation equation;
        if (reduced.size() > 1)
            equation = Equation{Family::RepeatingXor, 1, 0, std::move(reduced)};
        else if (reduced.front() != 0)
            equation = Equation{Family::Xor, 1, reduced.front(), {}};
        add(m_model.cost(symbols), std::move(equation));
    }
}

} // namespace

SearchResult searchKeys(std::span<const Element> elements, const SearchOptions& options)
{
    SearchResult result;
    if (elements.empty())
        return result;
    const LanguageModel& model = options.model ? *options.model : LanguageModel::builtin();
    Search search(elements, model);
    using Step = void (Search::*)();
    static constexpr Step kSteps[] = {&Search::identityAndShifts, &Search::singleXor,
        &Search::affine, &Search::positionXor, &Search::positionShifts, &Search::repeatingXor};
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
    std::sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.complexity < b.complexity;
    });
    std::unordered_set<std::string> listed;
    for (const Scored& s : found) {
        if (result.candidates.size() >= options.count)
            break;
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
        const double score = -double(s.cost) / kCostScale / double(elements.size());
        listed.insert(text);
        result.candidates.push_back({s.equation, std::move(text), score, {}});
    }
    if (options.progress)
        options.progress(kTotal, kTotal);
    return result;
}

} // namespace keyfinder
