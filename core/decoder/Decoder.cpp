// One click's decoding, one element at a time: the working equation, the engine and the cache.
#include "core/decoder/Decoder.h"

#include "core/decoder/UpperCase.h"

#include <new>

namespace decoder {

Mode modeOf(std::u16string_view workingEquation)
{
    if (workingEquation.empty() || workingEquation == kToken)
        return Mode::Direct;
    if (workingEquation.find(kToken) != std::u16string_view::npos)
        return Mode::Evaluate;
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
    const std::u16string_view equation = m_equation;
    size_t start = 0;
    for (size_t at = equation.find(kToken); at != std::u16string_view::npos;
         at = equation.find(kToken, start)) {
        m_pieces.push_back(equation.substr(start, at - start));
        start = at + kToken.size();
    }
    m_pieces.push_back(equation.substr(start));
    for (std::u16string_view piece : m_pieces)
        m_piecesLength += piece.size();
}

ElementOutcome Decoder::handleEvaluate(std::u16string_view element)
{
    if (element.empty())
        return {ElementStatus::Empty};
    if (element.size() > CodeCache<Cached>::kMaxKeyLength)
        return evaluate(element);
    const uint64_t h = CodeCache<Cached>::hash(element);
    if (const Cached* hit = m_cache.find(element, h)) {
        ElementOutcome outcome{hit->status, hit->character, hit->errorNumber};
        if (hit->status == ElementStatus::EngineError)
            outcome.errorDescription = m_descriptions[hit->description];
        return outcome;
    }
    ElementOutcome outcome = evaluate(element);
    if (m_lastDeterministic) {
        Cached entry{outcome.status, outcome.character, outcome.errorNumber, 0};
        if (outcome.status == ElementStatus::EngineError)
            entry.description = keepDescription(m_lastDescription);
        m_cache.insert(element, h, entry);
    }
    return outcome;
}

ElementOutcome Decoder::evaluate(std::u16string_view element)
{
    m_lastDeterministic = true;
    const size_t tokens = m_pieces.size() - 1;
    if (m_piecesLength > kMaxExpressionLength ||
        element.size() > (kMaxExpressionLength - m_piecesLength) / tokens)
        return {ElementStatus::TooLong};
    // Running out of memory is one more failure of this element alone.
    try {
        m_expression.clear();
        m_expression.append(m_pieces.front());
        for (size_t i = 1; i < m_pieces.size(); ++i) {
            m_expression.append(element);
            m_expression.append(m_pieces[i]);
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
