// One click's decoding, one element at a time: the working equation, the engine and the cache.
#include "core/decoder/Decoder.h"

#include "core/decoder/DirectScan.h"

#include <iterator>
#include <new>

namespace decoder {

// Every token gets a piece on both sides, possibly empty, so there is always one piece more than
// tokens: "%CHARCODE%-%INDEX%" gives "", "-" and "". The pieces are views, so the equation's text
// must outlive them.
EquationPieces cutAtTokens(std::u16string_view equation)
{
    EquationPieces cut;
    size_t start = 0;
    for (size_t at = equation.find(u'%'); at != std::u16string_view::npos;
         at = equation.find(u'%', at)) {
        const std::u16string_view rest = equation.substr(at);
        const bool code = rest.starts_with(kToken);
        // A % that starts no token is ordinary text. Moving on by one character still finds the
        // token in "%%INDEX%", whose first piece is then "%".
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
    // The comparison is exact, so a token with even a space beside it goes to the engine.
    if (workingEquation.empty() || workingEquation == kToken)
        return Mode::Direct;
    const std::vector<Token> tokens = cutAtTokens(workingEquation).tokens;
    for (Token token : tokens) {
        if (token == Token::Code)
            return Mode::Evaluate;
    }
    return Mode::NeedsToken;
}

namespace {

constexpr script::ErrorCode kNoEngine = script::ErrorCode::CannotCreateObject;
constexpr std::u16string_view kHost = u"Tessolin";

} // namespace

script::Result<std::unique_ptr<script::Engine>> createEngine(const script::EngineFactory& engines)
{
    if (!engines)
        return script::raise(kNoEngine, kHost, u"No script engine is installed");
    auto created = engines();
    if (!created)
        return created.error();
    std::unique_ptr<script::Engine> engine = std::move(created).value();
    if (!engine)
        return script::raise(kNoEngine, kHost, u"The script engine could not be created");
    if (auto failed = engine->setLanguage(u"VBScript"))
        return *failed;
    return engine;
}

Decoder::Decoder(std::u16string workingEquation, std::unique_ptr<script::Engine> engine,
    char16_t decimalSeparator, EvaluationPath path) :
    m_equation(std::move(workingEquation)),
    m_mode(modeOf(m_equation)), m_engine(std::move(engine)), m_decimalSeparator(decimalSeparator)
{
    if (m_mode != Mode::Evaluate)
        return;
    // Cut from the member, not the parameter, which has been moved from: the pieces go on pointing
    // into m_equation.
    m_cut = cutAtTokens(m_equation);
    for (std::u16string_view piece : m_cut.pieces)
        m_piecesLength += piece.size();
    for (Token token : m_cut.tokens)
        ++(token == Token::Code ? m_codeTokens : m_indexTokens);
    // With the index in it, the equation is substituted: the index is no element's literal.
    if (path == EvaluationPath::Compiled && m_indexTokens == 0 &&
        m_piecesLength <= kMaxExpressionLength) {
        // Evaluate mode guarantees at least one %CHARCODE%, so the divisor is not zero. For
        // "%CHARCODE%*%CHARCODE%" the limit is (16777216 - 1) / 2 = 8388607 units.
        m_longestBound = (kMaxExpressionLength - m_piecesLength) / m_codeTokens;
        try {
            m_prepared = m_engine->prepare(m_cut.pieces);
        } catch (const std::bad_alloc&) {
            // Without a prepared expression handleCached() sends each element through
            // substituted(), so running out of memory here costs speed, not the decoding.
            m_prepared.reset();
        }
    }
}

// Without %INDEX%, so the element alone decides the outcome.
ElementOutcome Decoder::handleCached(std::u16string_view element)
{
    if (element.empty())
        return {ElementStatus::Empty};
    if (!m_prepared)
        return substituted(element);
    const std::optional<script::Value> literal = script::plainNumericLiteralQuick(element);
    if (!literal)
        return substituted(element);
    if (element.size() > m_longestBound)
        return {ElementStatus::TooLong};
    int32_t n = -1;
    if (literal->is(script::Type::Integer))
        n = literal->asInteger();
    else if (literal->is(script::Type::Long))
        n = literal->asLong();
    // An equation that reads Rnd or the clock never fills the table: it is not looked at.
    if (n >= 0 && n < kTableSize && !m_impure) {
        if (m_table.empty())
            m_table.resize(size_t(kTableSize) >> kTableBlockBits);
        std::unique_ptr<Cached[]>& block = m_table[size_t(n) >> kTableBlockBits];
        if (!block)
            block = std::make_unique<Cached[]>(size_t(1) << kTableBlockBits);
        Cached& entry = block[size_t(n) & ((size_t(1) << kTableBlockBits) - 1)];
        if (entry.known)
            return recall(entry);
        ElementOutcome outcome = evaluateBound(*literal);
        if (m_lastDeterministic) {
            entry = remember(outcome);
            tabulate(n, outcome);
        }
        return outcome;
    }
    // Other literals, larger or with a fraction, are rarely repeated: no cache.
    return evaluateBound(*literal);
}

// Only what handleCached would recall for any element of digits alone of this value: one
// character, never a failure that the stream must describe.
void Decoder::tabulate(int32_t n, const ElementOutcome& outcome)
{
    if (size_t(n) >= kTabledCodes || m_longestBound < kTabledDigits ||
        outcome.status != ElementStatus::Appended || outcome.low != 0)
        return;
    if (m_tabled.empty())
        m_tabled.resize(kTabledCodes);
    m_tabled[size_t(n)] = 0x10000u | outcome.character;
    m_window.set(size_t(n), outcome.character);
}

ElementOutcome Decoder::substituted(std::u16string_view element)
{
    // insert() refuses keys this long, so hashing and looking them up would be wasted. Index 0 is
    // only a filler: this path is taken when the equation has no %INDEX%.
    if (element.size() > CodeCache<Cached>::kMaxKeyLength)
        return evaluate(element, 0);
    const uint64_t h = CodeCache<Cached>::hash(element);
    if (const Cached* hit = m_cache.find(element, h))
        return recall(*hit);
    ElementOutcome outcome = evaluate(element, 0);
    if (m_lastDeterministic)
        m_cache.insert(element, h, remember(outcome));
    return outcome;
}

Decoder::Cached Decoder::remember(const ElementOutcome& outcome)
{
    Cached entry{outcome.status, true, outcome.character, outcome.low, outcome.errorNumber, 0};
    if (outcome.status == ElementStatus::EngineError || outcome.status == ElementStatus::OutOfWork)
        entry.description = keepDescription(m_lastDescription);
    return entry;
}

ElementOutcome Decoder::recall(const Cached& entry) const
{
    ElementOutcome outcome{entry.status, entry.character, entry.errorNumber};
    outcome.low = entry.low;
    if (entry.status == ElementStatus::EngineError || entry.status == ElementStatus::OutOfWork)
        outcome.errorDescription = m_descriptions[entry.description];
    return outcome;
}

ElementOutcome Decoder::evaluateBound(const script::Value& literal)
{
    m_lastDeterministic = true;
    try {
        ++m_evaluations;
        const script::EvalOutcome evaluated = m_engine->evalPrepared(*m_prepared, literal);
        m_lastDeterministic = evaluated.deterministic;
        m_impure = m_impure || !evaluated.deterministic;
        m_stateful = m_stateful || !evaluated.deterministic;
        return outcomeOf(evaluated);
    } catch (const std::bad_alloc&) {
        m_lastDeterministic = false;
        m_stateful = true;
        return failed(script::raiseWithoutMemory(script::ErrorCode::OutOfMemory));
    }
}

// valueToCode, with its common cases inline: whole numbers, also as a Single or Double (Int's).
CodeResult Decoder::quickCode(const script::Value& v) const
{
    using script::Type;
    double x;
    switch (v.type()) {
    case Type::Integer: return {CodeStatus::Ok, v.asInteger()};
    case Type::Long: return {CodeStatus::Ok, v.asLong()};
    case Type::Single: x = v.asSingle(); break;
    case Type::Double: x = v.asDouble(); break;
    default: return valueToCode(v, m_decimalSeparator);
    }
    if (x >= -2147483648.0 && x <= 2147483647.0 && double(int32_t(x)) == x)
        return {CodeStatus::Ok, int32_t(x)};
    return valueToCode(v, m_decimalSeparator);
}

size_t Decoder::evaluateEach(std::span<const script::Value> literals, ElementOutcome* outcomes)
{
    size_t done = 0;
    try {
        if (m_eachResults.size() < literals.size())
            m_eachResults.resize(literals.size());
        bool deterministic = true;
        done =
            m_engine->evalPreparedEach(*m_prepared, literals, m_eachResults.data(), deterministic);
        m_impure = m_impure || !deterministic;
        m_stateful = m_stateful || !deterministic;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_evaluations += done;
    for (size_t i = 0; i < done; ++i)
        outcomes[i] = toCharacter(quickCode(m_eachResults[i]), false);
    return done;
}

ElementOutcome Decoder::outcomeOf(const script::EvalOutcome& evaluated)
{
    if (!evaluated.result) {
        ElementOutcome outcome = failed(evaluated.result.error());
        if (evaluated.outOfWork) {
            outcome.status = ElementStatus::OutOfWork;
            ++m_budgetsSpent;
        }
        return outcome;
    }
    return toCharacter(valueToCode(evaluated.result.value(), m_decimalSeparator), false);
}

ElementOutcome Decoder::failed(const script::Error& error)
{
    m_lastDescription = error.description;
    return {ElementStatus::EngineError, 0, error.number, m_lastDescription};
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
        const script::EvalOutcome evaluated = m_engine->eval(m_expression);
        m_lastDeterministic = evaluated.deterministic;
        m_stateful = m_stateful || !evaluated.deterministic;
        return outcomeOf(evaluated);
    } catch (const std::bad_alloc&) {
        m_expression = std::u16string();
        m_lastDeterministic = false;
        m_stateful = true;
        return failed(script::raiseWithoutMemory(script::ErrorCode::OutOfMemory));
    }
}

uint32_t Decoder::keepDescription(const std::u16string& description)
{
    // Only the latest text is compared, so a run of equal errors shares one string. An index is
    // returned because it survives the vector's growth.
    if (m_descriptions.empty() || m_descriptions.back() != description)
        m_descriptions.push_back(description);
    return uint32_t(m_descriptions.size() - 1);
}

} // namespace decoder
