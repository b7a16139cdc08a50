// The benchmarks' one counting allocator: every form of the global operator
// new and delete, replaced, counting the calls of new made on the threads
// that ask for it (CountNewHere), or on every thread. A program reads
// newCalls() before and after what it measures. Include this in exactly one
// file of a program: the replacements must be defined once in it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

struct NewCounting {
    std::atomic<std::uint64_t> calls{0};
    // Counts the calls of every thread, not only of those inside a CountNewHere.
    std::atomic<bool> everyThread{false};
    // Told of each counted call, with the size asked for.
    void (*observe)(std::size_t size) = nullptr;
    // Where the memory comes from and goes back to; a program that replaces
    // malloc itself hands the allocator's own entry points here.
    void* (*allocate)(std::size_t size) = &std::malloc;
    void (*release)(void* p) = &std::free;
};
constinit inline NewCounting g_newCounting{};
constinit inline thread_local bool t_countNew = false;

// The calls of operator new counted so far.
inline std::uint64_t newCalls() { return g_newCounting.calls.load(std::memory_order_relaxed); }

// While one lives, this thread's calls of operator new are counted.
class CountNewHere {
public:
    CountNewHere() { t_countNew = true; }
    ~CountNewHere() { t_countNew = false; }
    CountNewHere(const CountNewHere&) = delete;
    CountNewHere& operator=(const CountNewHere&) = delete;
};

inline void count(std::size_t size) {
    if (!t_countNew && !g_newCounting.everyThread.load(std::memory_order_relaxed)) return;
    g_newCounting.calls.fetch_add(1, std::memory_order_relaxed);
    if (g_newCounting.observe) g_newCounting.observe(size);
}

inline void* countedNew(std::size_t size) {
    count(size);
    if (void* p = g_newCounting.allocate(size ? size : 1)) return p;
    throw std::bad_alloc();
}

inline void* countedNewAligned(std::size_t size, std::align_val_t alignment) {
    count(size);
    std::size_t a = static_cast<std::size_t>(alignment);
    if (a < sizeof(void*)) a = sizeof(void*);
    void* p = nullptr;
    if (::posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

template <class F>
void* orNull(F allocate) noexcept {
    try {
        return allocate();
    } catch (...) {
        return nullptr;
    }
}

inline void countedDelete(void* p) noexcept { g_newCounting.release(p); }

}  // namespace bench

void* operator new(std::size_t size) { return bench::countedNew(size); }
void* operator new[](std::size_t size) { return bench::countedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return bench::orNull([&] { return bench::countedNew(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return bench::orNull([&] { return bench::countedNew(size); });
}
void* operator new(std::size_t size, std::align_val_t a) { return bench::countedNewAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return bench::countedNewAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return bench::orNull([&] { return bench::countedNewAligned(size, a); });
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return bench::orNull([&] { return bench::countedNewAligned(size, a); });
}

void operator delete(void* p) noexcept { bench::countedDelete(p); }
void operator delete[](void* p) noexcept { bench::countedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::countedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { bench::countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::countedDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { bench::countedDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench::countedDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench::countedDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench::countedDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench::countedDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench::countedDelete(p); }
