// tessolin-decode --extract --find-key: the key of an array whose codes do not read as text.
#include "front/tools/ArrayKey.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/CharacterConversion.h"
#include "core/extract/CodeArrays.h"
#include "core/keyfinder/KeyFinder.h"
#include "core/keyfinder/LanguageModel.h"
#include "core/keyfinder/ScriptText.h"

namespace cli {

bool readsAsText(std::span<const int64_t> codes, bool unicode)
{
    // No codes count as readable, so keyForArray returns nothing for an empty array without
    // starting a search.
    if (codes.empty())
        return true;
    // A low score or none here falls through to the plain test below, so `unicode` can only add
    // texts that pass.
    if (unicode) {
        const std::optional<double> score = keyfinder::scriptTextScore(codes);
        if (score && *score >= keyfinder::kReadableScore)
            return true;
    }
    const std::optional<double> score = keyfinder::textScore(codes);
    return score && *score >= keyfinder::kReadableScore;
}

std::optional<keyfinder::Candidate> keyForArray(std::span<const int64_t> codes,
    const script::EngineFactory& engines, char16_t decimalSeparator, bool unicode)
{
    if (readsAsText(codes, unicode))
        return std::nullopt;
    keyfinder::FindOptions options;
    options.count = 1;
    options.decimalSeparator = decimalSeparator;
    options.unicode = unicode;
    options.wholeText = true;
    // The search takes text, so the codes are joined with commas and the same comma is passed on
    // as the separator.
    std::u16string joined;
    extract::appendCodes(codes, u",", joined);
    keyfinder::FindResult found = keyfinder::findEquations(joined, u",", engines, options);
    if (found.candidates.empty())
        return std::nullopt;
    keyfinder::Candidate& best = found.candidates.front();
    // A candidate with a kind is kept whatever its score; one without must reach the threshold
    // that readsAsText uses.
    if (best.score < keyfinder::kReadableScore && best.kind.empty())
        return std::nullopt;
    return std::move(best);
}

std::u16string keyedText(const keyfinder::Candidate& candidate)
{
    if (candidate.unicode)
        return codepage::fromUtf8(candidate.text);
    std::u16string text;
    // Without the cast, a signed char would turn byte 0xE9 into -23 instead of 233. A code with no
    // character becomes a question mark.
    text.reserve(candidate.text.size());
    for (const char c : candidate.text)
        text.push_back(decoder::codeToCharacter(static_cast<unsigned char>(c)).value_or(u'?'));
    return text;
}

} // namespace cli
