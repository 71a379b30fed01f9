// tessolin-decode's inputs: the folders walked, the inputs shared out to the jobs, the exit status.
#pragma once

#include "front/tools/DecodeArguments.h"

#include <functional>
#include <string>
#include <string_view>

namespace cli {

struct InputVerdict {
    int status = kDecodeDone;
    bool stop = false; // no input after this one counts, and the run ends with its status
    bool found = true; // --extract found an array in it
};

// --text-only: an input that holds a NUL byte in its first 32 KiB is taken for binary.
class TextOnly {
public:
    explicit TextOnly(bool asked) : m_looked(asked ? 0 : kLook) {}
    // False once the bytes read so far show a binary input.
    bool text(std::string_view bytes)
    {
        const std::string_view head = bytes.substr(0, kLook - m_looked);
        m_looked += head.size();
        m_binary = m_binary || head.find('\0') != std::string_view::npos;
        return !m_binary;
    }
    bool binary() const { return m_binary; }
    bool decided() const { return m_binary || m_looked == kLook; }

private:
    static constexpr size_t kLook = size_t(32) << 10;
    size_t m_looked;
    bool m_binary = false;
};

// One worker's view of the inputs: called for each input it is given, in turn.
using InputWorker = std::function<InputVerdict(const std::string& input)>;

// Every input of the run (with -r, the files under its folders) handed to a worker, -j of them at
// once, each made by `makeWorker` on the thread it runs on; what they write through
// standardStreams() comes out in input order. The exit status: the stopping input's; else 1
// when an input failed, a folder could not be read, or -r --extract found no array anywhere
// (-r --rewrite nothing to replace);
// else 0.
int eachInput(const DecodeArguments& arguments, const std::function<InputWorker()>& makeWorker);

} // namespace cli
