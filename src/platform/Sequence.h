// Timed sequences: routines that run across frames on the frame loop.
//
//     Task Activity::completeAfter(float seconds) {
//         co_await wait(seconds);          // scaled: a paused game holds it
//         OnComplete.invoke();
//     }
//
// A sequence belongs to the behaviour that started it and dies with it: it
// ends when the behaviour is destroyed, when its object is switched off, or
// when it is stopped (by id, by the name it was started under, or all of the
// behaviour's). It runs its first step at once, inside the call that starts
// it. Every wait resumes on a later frame, never the current one; a wait of 0
// scaled seconds resumes on the next frame after that frame's first-frame
// hooks. Frames come from a pool, so starting a sequence in steady state does
// not touch the heap.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

class AsyncOperation;

class Task {
public:
    struct promise_type {
        std::uint32_t record = 0;  // the engine's bookkeeping slot for this run

        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();  // reports a scene fault; the sequence ends

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    // Hands the coroutine to the scheduler.
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Task(Handle h) : h_(h) {}
    Handle h_;
};

// Identifies one run of a sequence, for stopping it.
struct SequenceId {
    std::uint32_t record = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return record != 0; }
};

namespace detail {
enum class WaitKind : std::uint8_t { ScaledSeconds, RealSeconds, NextFrame, EndOfFrame, Operation };
void suspendSequence(std::uint32_t record, WaitKind kind, double seconds, const AsyncOperation* op);

template <WaitKind K>
struct Wait {
    double seconds = 0;
    const AsyncOperation* op = nullptr;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { suspendSequence(h.promise().record, K, seconds, op); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Scaled game time: holds while the time scale is 0.
inline detail::Wait<detail::WaitKind::ScaledSeconds> wait(double seconds) { return {seconds, nullptr}; }
// Real time: unaffected by the time scale.
inline detail::Wait<detail::WaitKind::RealSeconds> waitRealtime(double seconds) { return {seconds, nullptr}; }
inline detail::Wait<detail::WaitKind::NextFrame> nextFrame() { return {}; }
// Resumes later in the same frame, after every sequence of the frame has run.
inline detail::Wait<detail::WaitKind::EndOfFrame> endOfFrame() { return {}; }
// Resumes on the first frame on which the operation reports done.
inline detail::Wait<detail::WaitKind::Operation> waitFor(const AsyncOperation& op) { return {0, &op}; }
