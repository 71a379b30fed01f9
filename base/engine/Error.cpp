// The standard error descriptions and the one constructor of the engine's error values.
#include "base/engine/Error.h"

#include <algorithm>
#include <array>
#include <utility>

namespace script {

namespace {

// Turns an error code into the number, source and description that callers receive. The
// two-argument raise takes the source from the code's range and the description from a constant
// table, then adds the detail, while the three-argument raise takes both texts from its caller and
// consults neither. raiseWithoutMemory wraps the first form for callers that are already handling
// a failed allocation. The functions share no mutable state, only the table, whose entries must
// stay in ascending order with one entry for each number. A new ErrorCode needs an entry too, or
// its description comes out empty.
struct Entry {
    int32_t number;
    std::u16string_view text;
};

// Sorted by number, for the binary search below.
constexpr Entry kDescriptions[] = {
    {-2147467259,
        u"The operation could not be completed because the script engine has not been "
        u"initialized to a valid language."},
    {5, u"Invalid procedure call or argument"},
    {6, u"Overflow"},
    {7, u"Out of memory"},
    {9, u"Subscript out of range"},
    {10, u"This array is fixed or temporarily locked"},
    {11, u"Division by zero"},
    {13, u"Type mismatch"},
    {14, u"Out of string space"},
    {17, u"Can't perform requested operation"},
    {28, u"Out of stack space"},
    {35, u"Sub or Function not defined"},
    {48, u"Error in loading DLL"},
    {51, u"Internal error"},
    {52, u"Bad file name or number"},
    {53, u"File not found"},
    {54, u"Bad file mode"},
    {55, u"File already open"},
    {57, u"Device I/O error"},
    {58, u"File already exists"},
    {61, u"Disk full"},
    {62, u"Input past end of file"},
    {67, u"Too many files"},
    {68, u"Device unavailable"},
    {70, u"Permission denied"},
    {71, u"Disk not ready"},
    {74, u"Can't rename with different drive"},
    {75, u"Path/File access error"},
    {76, u"Path not found"},
    {91, u"Object variable not set"},
    {92, u"For loop not initialized"},
    {94, u"Invalid use of Null"},
    {322, u"Can't create necessary temporary file"},
    {380, u"Invalid property value"},
    {424, u"Object required"},
    {429, u"ActiveX component can't create object"},
    {430, u"Class doesn't support Automation"},
    {432, u"File name or class name not found during Automation operation"},
    {438, u"Object doesn't support this property or method"},
    {440, u"Automation error"},
    {445, u"Object doesn't support this action"},
    {446, u"Object doesn't support named arguments"},
    {447, u"Object doesn't support current locale setting"},
    {448, u"Named argument not found"},
    {449, u"Argument not optional"},
    {450, u"Wrong number of arguments or invalid property assignment"},
    {451, u"Object not a collection"},
    {453, u"Specified DLL function not found"},
    {455, u"Code resource lock error"},
    {457, u"This key is already associated with an element of this collection"},
    {458, u"Variable uses an Automation type not supported in VBScript"},
    {462, u"The remote server machine does not exist or is unavailable"},
    {481, u"Invalid picture"},
    {500, u"Variable is undefined"},
    {501, u"Illegal assignment"},
    {502, u"Object not safe for scripting"},
    {503, u"Object not safe for initializing"},
    {504, u"Object not safe for creating"},
    {505, u"Invalid or unqualified reference"},
    {506, u"Class not defined"},
    {507, u"An exception occurred"},
    {1001, u"Out of memory"},
    {1002, u"Syntax error"},
    {1003, u"Expected ':'"},
    {1005, u"Expected '('"},
    {1006, u"Expected ')'"},
    {1007, u"Expected ']'"},
    {1010, u"Expected identifier"},
    {1011, u"Expected '='"},
    {1012, u"Expected 'If'"},
    {1013, u"Expected 'To'"},
    {1014, u"Expected 'End'"},
    {1015, u"Expected 'Function'"},
    {1016, u"Expected 'Sub'"},
    {1017, u"Expected 'Then'"},
    {1018, u"Expected 'Wend'"},
    {1019, u"Expected 'Loop'"},
    {1020, u"Expected 'Next'"},
    {1021, u"Expected 'Case'"},
    {1022, u"Expected 'Select'"},
    {1023, u"Expected expression"},
    {1024, u"Expected statement"},
    {1025, u"Expected end of statement"},
    {1026, u"Expected integer constant"},
    {1027, u"Expected 'While' or 'Until'"},
    {1028, u"Expected 'While', 'Until' or end of statement"},
    {1029, u"Expected 'With'"},
    {1030, u"Identifier too long"},
    {1031, u"Invalid number"},
    {1032, u"Invalid character"},
    {1033, u"Unterminated string constant"},
    {1034, u"Unterminated comment"},
    {1037, u"Invalid use of 'Me' keyword"},
    {1038, u"'loop' without 'do'"},
    {1039, u"Invalid 'exit' statement"},
    {1040, u"Invalid 'for' loop control variable"},
    {1041, u"Name redefined"},
    {1042, u"Must be first statement on the line"},
    {1044, u"Cannot use parentheses when calling a Sub"},
    {1045, u"Expected literal constant"},
    {5016, u"Regular Expression object expected"},
    {5017, u"Syntax error in regular expression"},
    {5018, u"Unexpected quantifier"},
    {5019, u"Expected ']' in regular expression"},
    {5020, u"Expected ')' in regular expression"},
    {5021, u"Invalid range in character set"},
    {32811, u"Element not found"},
};

// Chooses the source by code, so that equal descriptions stay distinguishable: 7 and 1001 both
// read "Out of memory", but the first is a runtime error and the second a compilation error.
std::u16string_view errorSource(ErrorCode code)
{
    const auto n = static_cast<int32_t>(code);
    // These two must be tested before the range below, which would label both -2147467259 and 380
    // as runtime errors.
    if (code == ErrorCode::EngineNotInitialized || code == ErrorCode::InvalidPropertyValue)
        return hostErrorSource;
    // Both bounds are exclusive: 1001 to 1999 are compilation errors, while the regular expression
    // errors from 5016 on count as runtime errors.
    return n > 1000 && n < 2000 ? compileErrorSource : runtimeErrorSource;
}

} // namespace

// The returned view points into a string literal, so it stays valid for the whole run of the
// program.
std::u16string_view errorDescription(int32_t number)
{
    const auto* end = std::end(kDescriptions);
    // Finds the first entry whose number is not less than the one sought; for an unlisted 12 that
    // is the entry for 13.
    const auto* it = std::lower_bound(std::begin(kDescriptions), end, number,
        [](const Entry& e, int32_t n) { return e.number < n; });
    // The end test comes first because a number above 32811 leaves no entry to read. The second
    // test rejects a neighbour, such as 13 found for 12.
    if (it == end || it->number != number)
        return {};
    return it->text;
}

Error raise(ErrorCode code, std::u16string_view detail)
{
    Error e;
    e.number = static_cast<int32_t>(code);
    e.source = errorSource(code);
    e.description = errorDescription(e.number);
    // Without a detail the standard description stands alone; with the detail x, code 500 gives
    // "Variable is undefined: 'x'".
    if (!detail.empty()) {
        e.description += u": '";
        e.description += detail;
        e.description += u"'";
    }
    return e;
}

Error raise(ErrorCode code, std::u16string_view source, std::u16string_view description)
{
    // Both texts are copied, so the caller's buffers need not outlive the call. Source and
    // description have the same type, so swapping them would still compile.
    return Error{static_cast<int32_t>(code), std::u16string(source), std::u16string(description)};
}

// Engine code calls this from inside catch handlers, where a second exception would escape the
// handler; being noexcept, it would end the process if it let one out.
Error raiseWithoutMemory(ErrorCode code) noexcept
{
    try {
        // Copying the source and description may allocate, and so may throw when memory is short.
        return raise(code);
    } catch (...) {
        // Starts from a fresh error and sets the number alone, since filling in the texts is what
        // may just have failed.
        Error e;
        e.number = static_cast<int32_t>(code);
        return e;
    }
}

} // namespace script
