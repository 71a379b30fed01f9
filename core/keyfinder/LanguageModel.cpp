// The character trigram model: reading the model file and scoring symbol sequences.
#include "core/keyfinder/LanguageModel.h"

#include <cstring>

extern "C" const uint8_t tessolin_keyfinder_model[];
extern "C" const uint8_t tessolin_keyfinder_model_end[];

namespace keyfinder {

namespace {

constexpr char kMagic[] = "TKFM\x01";
constexpr size_t kHeader = sizeof(kMagic) - 1 + 2;
constexpr size_t kTable = size_t(kContexts) * kContexts * kSymbols;

} // namespace

const LanguageModel& LanguageModel::builtin()
{
    static const LanguageModel model(std::span<const uint8_t>(
        tessolin_keyfinder_model, size_t(tessolin_keyfinder_model_end - tessolin_keyfinder_model)));
    return model;
}

LanguageModel::LanguageModel(std::span<const uint8_t> file)
{
    if (file.size() != kHeader + kTable || std::memcmp(file.data(), kMagic, kHeader - 2) != 0 ||
        file[kHeader - 2] != kSymbols || file[kHeader - 1] != kCostScale)
        return;
    m_costs = file.subspan(kHeader);
}

uint64_t LanguageModel::cost(std::span<const uint8_t> symbols) const
{
    uint64_t total = 0;
    unsigned a = kNoContext;
    unsigned b = kNoContext;
    for (const uint8_t c : symbols) {
        total += cost(a, b, c);
        a = b;
        b = c;
    }
    return total;
}

} // namespace keyfinder
