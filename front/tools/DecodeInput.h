// tessolin-decode's inputs, each handed over in chunks as it is read, and its one way of printing
// an error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cli {

// One line on the running job's standard error; the UTF-16 form is written as UTF-8.
void printError(std::string_view text);
void printError(std::u16string_view text);

// Hands the input's bytes (standard input for "-") to `take` a chunk at a time until `take`
// answers false or the input ends; false once a failure to open or read it is printed, or when
// the job no longer counts.
bool readInput(const std::string& input, const std::function<bool(std::string_view)>& take);

} // namespace cli
