// The model file is taken only whole and as the builder writes it; anything else is refused.
#include "core/keyfinder/LanguageModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using keyfinder::LanguageModel;

// Takes the built-in model's costs, puts a valid header before them and checks that a model read
// from those bytes is accepted. The accepted model must also cost a short text the same as the
// built-in one, which shows that the file's table is used. Each damage row then changes one thing
// in a fresh copy, and the result must be refused.
constexpr size_t kTable = size_t(keyfinder::kContexts) * keyfinder::kContexts * keyfinder::kSymbols;

// A well-formed file: the header ("TKFM", version 1, the symbol count, the cost scale) and the
// built-in model's costs.
std::vector<uint8_t> wellFormed()
{
    std::vector<uint8_t> file = {
        'T', 'K', 'F', 'M', 1, uint8_t(keyfinder::kSymbols), uint8_t(keyfinder::kCostScale)};
    const uint8_t* costs = LanguageModel::builtin().row(0, 0);
    // Copying kTable bytes from row(0, 0) relies on all rows lying one after another in memory, in
    // the file's order.
    file.insert(file.end(), costs, costs + kTable);
    return file;
}

TEST(LanguageModel, TakesAWellFormedFileAndScoresAsTheBuiltInOne)
{
    ASSERT_TRUE(LanguageModel::builtin().valid());
    const std::vector<uint8_t> file = wellFormed();
    const LanguageModel model(file);
    ASSERT_TRUE(model.valid());
    const std::vector<uint8_t> text = {keyfinder::symbolOf('H'), keyfinder::symbolOf('i')};
    EXPECT_EQ(model.cost(text), LanguageModel::builtin().cost(text));
}

TEST(LanguageModel, RefusesADamagedFile)
{
    // The header is seven bytes, so resize(7) leaves no costs; offsets 4, 5 and 6 hold the
    // version, symbol count and scale.
    const struct {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
    } rows[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"the header alone", [](std::vector<uint8_t>& f) { f.resize(7); }},
        {"cut short by one byte", [](std::vector<uint8_t>& f) { f.pop_back(); }},
        {"one byte too many", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"another magic", [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
        {"another version", [](std::vector<uint8_t>& f) { f[4] = 2; }},
        {"another symbol count", [](std::vector<uint8_t>& f) { f[5] = 97; }},
        {"another cost scale", [](std::vector<uint8_t>& f) { f[6] = 8; }},
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> file = wellFormed();
        row.damage(file);
        EXPECT_FALSE(LanguageModel(file).valid()) << row.name;
    }
}

} // namespace
