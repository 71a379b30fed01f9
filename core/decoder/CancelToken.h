// One flag that stops a long job from another thread: the decoding's element loop and the script
// engine read the same one.
#pragma once

#include <atomic>

namespace decoder {

class CancelToken {
public:
    void cancel() { m_flag.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_flag.load(std::memory_order_relaxed); }
    // What the engine polls (Engine::setCancelFlag).
    const std::atomic<bool>* flag() const { return &m_flag; }

private:
    std::atomic<bool> m_flag{false};
};

} // namespace decoder
