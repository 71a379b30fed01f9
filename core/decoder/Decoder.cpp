// One click's decoding, one element at a time: the working equation, the engine and the cache.
#include "core/decoder/Decoder.h"

#include "core/decoder/UpperCase.h"

#include <iterator>
#include <new>

namespace decoder {

EquationPieces cutAtTokens(std::u16string_view equation)
{
    EquationPieces cut;
    size_t start = 0;
    for (size_t at = equation.find(u'%'); at != std::u16string_view::npos;
         at = equation.find(u'%', at)) {
        const std::u16string_view rest = equation.substr(at);
        const bool code = rest.starts_with(kToken);
        if (!code && !rest.starts_with(kIndexToken)) {
            ++at;
            continue;
        }
        cut.pieces.push_back(equation.substr(start, at - start));
        cut.tokens.push_back(code ? Token::Code : Token::Index);
        start = at + (code ? kToken.size() : kIndexToken.size());
        at = start;
    }
    cut.pieces.push_back(equation.substr(start));
    return cut;
}

Mode modeOf(std::u16string_view workingEquation)
{
    if (workingEquation.empty() || workingEquation == kToken)
        return Mode::Direct;
    const std::vector<Token> tokens = cutAtTokens(workingEquation).tokens;
    for (Token token : tokens) {
        if (token == Token::Code)
            return Mode::Evaluate;
    }
    return Mode::NeedsToken;
}

script::Result<std::unique_ptr<script::Engine>> createEngine(const script::EngineFactory& engines)
{
    if (!engines)
        return script::Error{429, u"Tessolin", u"No script engine is installed"};
    auto created = engines();
    if (!created)
        return created.error();
    std::unique_ptr<script::Engine> engine = std::move(created).value();
    if (!engine)
        return script::Error{429, u"Tessolin", u"The script engine could not be created"};
    if (auto failed = engine->setLanguage(u"VBScript"))
        return *failed;
    return engine;
}

script::Result<std::unique_ptr<Decoder>> Decoder::create(
    std::u16string_view equation, const script::EngineFactory& engines, char16_t decimalSeparator)
{
    auto engine = createEngine(engines);
    if (!engine)
        return engine.error();
    return std::make_unique<Decoder>(
        upperCase(equation), std::move(engine).value(), decimalSeparator);
}

Decoder::Decoder(std::u16string workingEquation, std::unique_ptr<script::Engine> engine,
    char16_t decimalSeparator) :
    m_equation(std::move(workingEquation)),
    m_mode(modeOf(m_equation)), m_engine(std::move(engine)), m_decimalSeparator(decimalSeparator)
{
    if (m_mode != Mode::Evaluate)
        return;
    m_cut = cutAtTokens(m_equation);
    for (std::u16string_view piece : m_cut.pieces)
        m_piecesLength += piece.size();
    for (Token token : m_cut.tokens)
        ++(token == Token::Code ? m_codeTokens : m_indexTokens);
}

// Without %INDEX%, so the element alone decides the outcome.
ElementOutcome Decoder::handleCached(std::u16string_view element)
{
    if (element.empty())
        return {ElementStatus::Empty};
    if (element.size() > CodeCache<Cached>::kMaxKeyLength)
        return evaluate(element, 0);
    const uint64_t h = CodeCache<Cached>::hash(element);
    if (const Cached* hit = m_cache.find(element, h)) {
        ElementOutcome outcome{hit->status, hit->character, hit->errorNumber};
        if (hit->status == ElementStatus::EngineError)
            outcome.errorDescription = m_descriptions[hit->description];
        return outcome;
    }
    ElementOutcome outcome = evaluate(element, 0);
    if (m_lastDeterministic) {
        Cached entry{outcome.status, outcome.character, outcome.errorNumber, 0};
        if (outcome.status == ElementStatus::EngineError)
            entry.description = keepDescription(m_lastDescription);
        m_cache.insert(element, h, entry);
    }
    return outcome;
}

ElementOutcome Decoder::evaluate(std::u16string_view element, uint64_t index)
{
    m_lastDeterministic = true;
    char16_t digits[20];
    size_t first = std::size(digits);
    if (m_indexTokens > 0) {
        do {
            digits[--first] = char16_t(u'0' + index % 10);
            index /= 10;
        } while (index != 0);
    }
    const std::u16string_view indexText(digits + first, std::size(digits) - first);
    const size_t fixed = m_piecesLength + m_indexTokens * indexText.size();
    if (fixed > kMaxExpressionLength ||
        element.size() > (kMaxExpressionLength - fixed) / m_codeTokens)
        return {ElementStatus::TooLong};
    // Running out of memory is one more failure of this element alone.
    try {
        m_expression.clear();
        m_expression.append(m_cut.pieces.front());
        for (size_t i = 0; i < m_cut.tokens.size(); ++i) {
            m_expression.append(m_cut.tokens[i] == Token::Code ? element : indexText);
            m_expression.append(m_cut.pieces[i + 1]);
        }
        ++m_evaluations;
        script::EvalOutcome evaluated = m_engine->eval(m_expression);
        m_lastDeterministic = evaluated.deterministic;
        if (!evaluated.result) {
            const script::Error& error = evaluated.result.error();
            m_lastDescription = error.description;
            return {ElementStatus::EngineError, 0, error.number, m_lastDescription};
        }
        return toCharacter(valueToCode(evaluated.result.value(), m_decimalSeparator), false);
    } catch (const std::bad_alloc&) {
        m_expression = std::u16string();
        m_lastDeterministic = false;
        m_lastDescription = u"Out of memory";
        return {ElementStatus::EngineError, 0, 7, m_lastDescription};
    }
}

uint32_t Decoder::keepDescription(const std::u16string& description)
{
    if (m_descriptions.empty() || m_descriptions.back() != description)
        m_descriptions.push_back(description);
    return uint32_t(m_descriptions.size() - 1);
}

} // namespace decoder
