// The script engine's public face: create an instance, choose the language, evaluate expressions.
#pragma once

#include "base/engine/Error.h"
#include "base/engine/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace script {

struct EvalOutcome {
    Result<Value> result;
    // False when the result may differ for the same text (Rnd, Now, Timer ...), so callers
    // must not reuse it for an identical expression.
    bool deterministic = true;
};

struct EngineSettings {
    char16_t decimalSeparator = u'.';
};

class Engine {
public:
    virtual ~Engine() = default;
    // Accepts "VBScript" in any letter case.
    virtual std::optional<Error> setLanguage(std::u16string_view language) = 0;
    // Evaluates one expression. Never throws; syntax and runtime failures come back as errors.
    virtual EvalOutcome eval(std::u16string_view expression) = 0;
    // A flag that another thread may set to stop the running evaluation (it then fails) and every
    // later one; nullptr for none.
    virtual void setCancelFlag(const std::atomic<bool>* cancel) { (void)cancel; }
};

// Creates one engine instance, or fails as a missing component would.
using EngineFactory = std::function<Result<std::unique_ptr<Engine>>()>;

EngineFactory defaultEngineFactory(EngineSettings settings = {});

} // namespace script
