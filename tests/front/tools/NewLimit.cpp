// Linked into a test build of tessolin-decode: any one request to operator new for more than
// TESSOLIN_TEST_NEW_LIMIT bytes fails as if memory had run out, so that the tests can reach that
// path without exhausting the machine (a sanitizer's allocator ends the process instead).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::size_t limit()
{
    static const std::size_t bytes = [] {
        const char* text = std::getenv("TESSOLIN_TEST_NEW_LIMIT");
        return text ? std::size_t(std::strtoull(text, nullptr, 10)) : SIZE_MAX;
    }();
    return bytes;
}

void* allocate(std::size_t size)
{
    if (size > limit())
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
