// The engine's errors: their real numbers and the one place that makes an error value of them.
#pragma once

#include "base/common/ErrorValue.h"

#include <cstdint>
#include <string_view>

namespace script {

using common::Error;
using common::Result;
// What an operation that yields nothing hands back: ok, or the error it raised.
using Status = Result<void>;

// The real numbers, as scripts and callers see them.
enum class ErrorCode : int32_t {
    // Raised by the host component, not the language.
    EngineNotInitialized = -2147467259,
    InvalidCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    CannotPerformOperation = 17,
    OutOfStackSpace = 28,
    UndefinedProcedure = 35,
    InternalError = 51,
    PermissionDenied = 70,
    ObjectNotSet = 91,
    InvalidUseOfNull = 94,
    InvalidPropertyValue = 380, // raised by the host component
    ObjectRequired = 424,
    CannotCreateObject = 429,
    NoSuchProperty = 438,
    ArgumentNotOptional = 449,
    WrongArgumentCount = 450,
    UndefinedVariable = 500,
    IllegalAssignment = 501,
    // Compilation errors.
    CompileOutOfMemory = 1001,
    SyntaxError = 1002,
    ExpectedColon = 1003,
    ExpectedOpenParen = 1005,
    ExpectedCloseParen = 1006,
    ExpectedCloseBracket = 1007,
    ExpectedIdentifier = 1010,
    ExpectedEquals = 1011,
    ExpectedExpression = 1023,
    ExpectedStatement = 1024,
    ExpectedEndOfStatement = 1025,
    ExpectedIntegerConstant = 1026,
    IdentifierTooLong = 1030,
    InvalidNumber = 1031,
    InvalidCharacter = 1032,
    UnterminatedString = 1033,
    UnterminatedComment = 1034,
    InvalidUseOfMe = 1037,
};

// Every error the engine hands back is made here: the number, the source its kind of error
// carries, and the standard description; `detail` is appended as ": 'detail'".
Error raise(ErrorCode code, std::u16string_view detail = {});
// An error that a host of the engine reports in its own words: the number, its source and text.
Error raise(ErrorCode code, std::u16string_view source, std::u16string_view description);
// The same error when no memory may be left for its texts: the number alone if need be.
Error raiseWithoutMemory(ErrorCode code) noexcept;

// The standard description of a number, empty for an unknown one.
std::u16string_view errorDescription(int32_t number);

inline constexpr std::u16string_view runtimeErrorSource = u"Microsoft VBScript runtime error";
inline constexpr std::u16string_view compileErrorSource = u"Microsoft VBScript compilation error";
inline constexpr std::u16string_view hostErrorSource = u"ScriptControl";

} // namespace script
