// Counts the calls to operator new made on threads that ask for it (the
// window loop's own; the GL driver's worker threads are not the game's).
// Replaces the global operator new and delete: include it in one file of a
// benchmark program only.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace counted_new {
inline std::atomic<long long> calls{0};
inline thread_local bool counting = false;
// The calls so far; the loop's thread sets `counting` first.
inline long long count() { return calls.load(); }
}  // namespace counted_new

void* operator new(std::size_t size) {
    if (counted_new::counting) ++counted_new::calls;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counted_new::counting) ++counted_new::calls;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return ::operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
