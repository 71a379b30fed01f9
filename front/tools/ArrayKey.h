// tessolin-decode --extract --find-key: the key of an array whose codes do not read as text.
#pragma once

#include "base/engine/ScriptEngine.h"
#include "core/keyfinder/KeySearch.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cli {

// Whether the codes read as text as they stand: every one in the key finder's printable set and
// their score at least its threshold; with `unicode`, also a text of one other script.
bool readsAsText(std::span<const int64_t> codes, bool unicode = false);

// The key finder's best equation for codes that do not read as text, when what it gives reads as
// text or is a file of a kind it knows; nullopt for codes that already read as text, and when
// nothing does. With `unicode` codes are code points, as --find-key --unicode reads them.
std::optional<keyfinder::Candidate> keyForArray(std::span<const int64_t> codes,
    const script::EngineFactory& engines, char16_t decimalSeparator, bool unicode = false);

// The candidate's codes as Decode makes them characters (with --unicode, code points).
std::u16string keyedText(const keyfinder::Candidate& candidate);

// An array longer than this has its key found from its first this many codes (a megabyte of a
// payload), and is then decoded with it as it is read: its codes and texts are not all held.
inline constexpr size_t kKeyedCodes = size_t(1) << 20;

} // namespace cli
