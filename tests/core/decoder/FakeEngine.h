// A script engine for tests: answers from a table of expressions and counts what it was asked.
#pragma once

#include "base/engine/ScriptEngine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace decoder::testing {

// Lets tests see what decoding asks of its engine. fakeEngines() returns a factory that notes each
// call in a shared EngineLog and then returns an error or a new FakeEngine, which adds the
// languages and expressions it receives to the same log. Because the log is shared, a test can
// read it after the engines are gone.
struct EngineLog {
    int created = 0;
    std::vector<std::u16string> languages;
    std::vector<std::u16string> evaluated;
};

class FakeEngine : public script::Engine {
public:
    FakeEngine(std::map<std::u16string, script::Value> answers, std::shared_ptr<EngineLog> log,
        bool deterministic, std::optional<script::Error> languageFailure) :
        m_answers(std::move(answers)),
        m_log(std::move(log)), m_deterministic(deterministic),
        m_languageFailure(std::move(languageFailure))
    {
    }

    std::optional<script::Error> setLanguage(std::u16string_view language) override
    {
        // Recorded before the failure is returned, so a refused language appears in the log too.
        m_log->languages.emplace_back(language);
        return m_languageFailure;
    }

    script::EvalOutcome eval(std::u16string_view expression) override
    {
        m_log->evaluated.emplace_back(expression);
        auto it = m_answers.find(std::u16string(expression));
        // An unlisted expression gives this fixed error whatever it says; nothing is calculated.
        if (it == m_answers.end())
            return {script::Error{11, u"fake", u"Division by zero"}, m_deterministic};
        return {it->second, m_deterministic};
    }

private:
    std::map<std::u16string, script::Value> m_answers;
    std::shared_ptr<EngineLog> m_log;
    bool m_deterministic;
    std::optional<script::Error> m_languageFailure;
};

struct FakeEngineOptions {
    // Not explicit, so a test can pass {answers()} where options are expected.
    FakeEngineOptions(std::map<std::u16string, script::Value> a = {}, bool d = true) :
        answers(std::move(a)), deterministic(d)
    {
    }

    std::map<std::u16string, script::Value> answers;
    bool deterministic = true;
    std::optional<script::Error> creationFailure;
    std::optional<script::Error> languageFailure;
};

inline script::EngineFactory fakeEngines(
    std::shared_ptr<EngineLog> log, FakeEngineOptions options = {})
{
    // Captures copies, so the factory can be called repeatedly after the caller's options are
    // gone.
    return [log, options]() -> script::Result<std::unique_ptr<script::Engine>> {
        // Counted first, so a failed creation counts as well.
        ++log->created;
        if (options.creationFailure)
            return *options.creationFailure;
        return std::unique_ptr<script::Engine>(std::make_unique<FakeEngine>(
            options.answers, log, options.deterministic, options.languageFailure));
    };
}

} // namespace decoder::testing
