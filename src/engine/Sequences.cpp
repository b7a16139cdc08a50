// The sequence scheduler: coroutine frames from a pool, wait bookkeeping, and
// resumption on the frame loop.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include "engine/Internals.h"
#include "platform/Log.h"

namespace engine {
namespace {
using A = EngineAccess;

// Coroutine frames are pooled by size class (64-byte steps up to 2 KiB), so a
// sequence started in steady state reuses a frame instead of allocating.
struct FramePool {
    static constexpr std::size_t kStep = 64, kClasses = 32;
    // A free block keeps the link to the next one in its own first bytes, so the lists cost no
    // extra memory; the smallest pooled block, 64 bytes, has room for it.
    struct Node {
        Node* next;
    };
    Node* free[kClasses] = {};

    // Rounds up to whole steps: 1 to 64 bytes give class 1, 65 gives class 2, 1984 gives class 31.
    // Anything larger reaches class 32 or more, which take and give both pass to the global heap.
    static std::size_t classOf(std::size_t size) { return (size + kStep - 1) / kStep; }
    void* take(std::size_t size) {
        std::size_t c = classOf(size);
        if (c >= kClasses) return ::operator new(size);
        if (Node* n = free[c]) {
            free[c] = n->next;
            return n;
        }
        return ::operator new(c * kStep);
    }
    // The size must be the one take was given, since it alone picks the list; a larger one would
    // file the block under a class it is too small for.
    void give(void* p, std::size_t size) {
        std::size_t c = classOf(size);
        if (c >= kClasses) return ::operator delete(p);
        auto* n = static_cast<Node*>(p);
        n->next = free[c];
        free[c] = n;
    }
    void release() {
        for (Node*& head : free)
            while (head) {
                Node* n = head;
                head = n->next;
                ::operator delete(n);
            }
    }
};
FramePool g_pool;

Engine::Internals& in() { return Engine::current().internals(); }

void freeRecord(std::uint32_t index) {
    SequenceRecord& r = in().sequences[index];
    if (r.coroutine) r.coroutine.destroy();
    if (r.owner && A::sequenceCount(*r.owner) > 0) --A::sequenceCount(*r.owner);
    r.coroutine = {};
    r.owner = nullptr;
    r.inUse = false;
    r.running = false;
    r.stopped = false;
    // Ids handed out for the finished run carry the old number and stop matching, even once the
    // slot is reused.
    ++r.generation;
    Engine::Internals& state = in();
    // Free slots form a min-heap: new runs take the lowest one, so the live
    // records stay packed at the front and the frame walks only up to the
    // highest live one.
    state.freeSequences.push_back(index);
    std::push_heap(state.freeSequences.begin(), state.freeSequences.end(), std::greater<>());
    // Slot 0 is never a run, so the mark stays at 1 or above. With a mark of 6, slot 3 live and
    // slots 4 and 5 free, it drops to 4.
    while (state.sequenceHighWater > 1 && !state.sequences[state.sequenceHighWater - 1].inUse)
        --state.sequenceHighWater;
}

void stopRecord(std::uint32_t index) {
    SequenceRecord& r = in().sequences[index];
    if (!r.inUse) return;
    // A coroutine may only be destroyed while suspended. One that stops itself, directly or
    // through code it calls, is therefore just flagged here, and resume or startSequence frees it
    // once the step returns.
    if (r.running) {
        r.stopped = true;  // ends when it next suspends
        return;
    }
    freeRecord(index);
}

void resume(std::uint32_t index) {
    SequenceRecord& r = in().sequences[index];
    // Owner and handle are copied out first: the step may start other sequences and grow the
    // vector, after which r would dangle.
    Behaviour* owner = r.owner;
    Task::Handle h = r.coroutine;
    in().sequences[index].running = true;
    // Steps can nest, because a sequence may start another one inside its own step; restoring the
    // previous context gives the outer step its owner back.
    Behaviour* previous = in().context;
    in().context = owner;
    h.resume();  // faults are caught inside, by the promise
    in().context = previous;
    SequenceRecord& after = in().sequences[index];  // the vector may have grown
    after.running = false;
    if (after.stopped || h.done()) freeRecord(index);
}

// Decides whether a record may be resumed in this pass. The frame check comes before the wait
// kind, so even a wait that is already satisfied holds until earliestFrame. The small tolerance on
// the times keeps rounding in the summed clock from costing an extra frame.
bool due(const SequenceRecord& r, const Clock& c, bool endOfFrame) {
    if (!r.inUse || r.running || r.stopped || c.frame < r.earliestFrame) return false;
    using K = detail::WaitKind;
    if (endOfFrame) return r.kind == K::EndOfFrame;
    switch (r.kind) {
        case K::ScaledSeconds: return c.time + 1e-6 >= r.wakeAt;
        case K::RealSeconds: return c.realTime + 1e-6 >= r.wakeAt;
        case K::NextFrame: return true;
        case K::EndOfFrame: return false;
        case K::Operation: return r.op->isDone();
    }
    return false;
}
}  // namespace

// Looks a name up without adding it. Id 0 stands for the empty name and ~0u means the name was
// never interned.
std::uint32_t findSequenceName(std::string_view name) {
    if (name.empty()) return 0;
    auto& names = in().sequenceNames;
    for (std::uint32_t i = 1; i < names.size(); ++i)
        if (names[i] == name) return i;
    return ~0u;
}

std::uint32_t internSequenceName(std::string_view name) {
    std::uint32_t id = findSequenceName(name);
    if (id != ~0u) return id;
    Engine::Internals& state = in();
    constexpr std::size_t kChunk = Engine::Internals::kNameChunk;
    // The stored names are views into these chunks, so a chunk is never resized: when the rest is
    // too short, a new one is started. A name longer than kChunk gets a chunk of its own size,
    // which then counts as full.
    if (state.nameChunks.empty() || state.nameChunkUsed + name.size() > kChunk) {
        state.nameChunks.push_back(std::make_unique<char[]>(std::max(kChunk, name.size())));
        state.nameChunkUsed = 0;
    }
    char* at = state.nameChunks.back().get() + state.nameChunkUsed;
    std::copy(name.begin(), name.end(), at);
    state.nameChunkUsed += name.size();
    state.sequenceNames.emplace_back(at, name.size());
    return static_cast<std::uint32_t>(state.sequenceNames.size() - 1);
}

void stopSequencesOf(Behaviour& b) {
    if (A::sequenceCount(b) == 0) return;
    auto& seqs = in().sequences;
    // The mark is read again on every turn because freeing a record can lower it.
    for (std::uint32_t i = 1; i < in().sequenceHighWater; ++i)
        if (seqs[i].inUse && seqs[i].owner == &b) stopRecord(i);
}

void runSequences(Engine& e, bool endOfFrame) {
    const Clock& c = e.clock();
    e.internals().inEndOfFrame = endOfFrame;
    auto& seqs = e.internals().sequences;
    // The bound is fixed before the pass. Records started meanwhile may land below it, but they
    // are skipped, as their first wait is for a later frame or for the other pass.
    const std::size_t n = e.internals().sequenceHighWater;
    for (std::uint32_t i = 1; i < n; ++i)
        if (due(seqs[i], c, endOfFrame)) resume(i);
    e.internals().inEndOfFrame = false;
}

void runDelayedCalls(Engine& e) {
    auto& calls = e.internals().delayedCalls;
    const Clock& c = e.clock();
    // Calls queued by the operations run below are appended past n and wait for a later pass.
    // Entries are only erased after the loop, so the indices hold.
    const std::size_t n = calls.size();
    for (std::size_t i = 0; i < n; ++i) {
        DelayedCall& d = calls[i];
        if (!d.inUse || c.frame < d.earliestFrame || c.time + 1e-6 < d.at) continue;
        d.inUse = false;
        auto* b = dynamic_cast<Behaviour*>(detail::resolve(d.owner));
        if (!b) continue;  // its behaviour is gone: the call goes with it
        // Copied out because the operation may queue another call, which can reallocate the vector
        // and invalidate d.
        const OpInfo* op = d.op;
        guardedStep(b, [&] { op->call(*b, Value{}); });
    }
    std::erase_if(calls, [](const DelayedCall& d) { return !d.inUse; });
}

void destroySequencePool() {
    auto& seqs = in().sequences;
    // Destroying the coroutines puts their frames back into the pool, so this has to come before
    // the pool is released.
    for (std::uint32_t i = 1; i < seqs.size(); ++i)
        if (seqs[i].inUse) freeRecord(i);
    g_pool.release();
}

}  // namespace engine


void* Task::promise_type::operator new(std::size_t size) { return engine::g_pool.take(size); }
void Task::promise_type::operator delete(void* p, std::size_t size) { engine::g_pool.give(p, size); }

void Task::promise_type::unhandled_exception() {
    auto& seqs = engine::Engine::current().internals().sequences;
    Behaviour* owner = record < seqs.size() ? seqs[record].owner : nullptr;
    engine::reportCurrentException(owner, std::current_exception());
}

void detail::suspendSequence(std::uint32_t record, WaitKind kind, double seconds, const AsyncOperation* op) {
    engine::Engine& e = engine::Engine::current();
    engine::SequenceRecord& r = e.internals().sequences[record];
    const engine::Clock& c = e.clock();
    r.kind = kind;
    r.op = op;
    // Never the frame it was asked in: a zero wait still yields to the next one.
    bool laterThisFrame = kind == WaitKind::EndOfFrame && !e.internals().inEndOfFrame;
    // Asked for in frame 10, an ordinary wait is due from frame 11. An end-of-frame wait is due in
    // frame 10 still, unless it is asked for during that frame's end pass; then it also moves to
    // 11.
    r.earliestFrame = laterThisFrame ? c.frame : c.frame + 1;
    r.wakeAt = kind == WaitKind::ScaledSeconds ? c.time + seconds
             : kind == WaitKind::RealSeconds  ? c.realTime + seconds
                                              : 0;
}

SequenceId Behaviour::startSequence(Task task, std::string_view name) {
    engine::Engine& e = engine::Engine::current();
    engine::Engine::Internals& in = e.internals();
    // The task no longer owns the coroutine after release, so each early return below has to
    // destroy it by hand.
    Task::Handle h = task.release();
    if (!h) return {};
    // The first step runs inside this call and may start this sequence again.
    engine::ReentryGuard guard(engine::ReentryFrame::Kind::Sequence, this);
    if (!guard.admitted()) {
        h.destroy();
        return {};
    }
    if (removed_ || !owner_ || !owner_->activeInHierarchy()) {
        // A switched-off behaviour cannot own a running sequence.
        h.destroy();
        Log::error(engine::describe(this) + ": cannot start a sequence while switched off");
        return {};
    }
    std::uint32_t index;
    if (!in.freeSequences.empty()) {
        // pop_heap moves the lowest free index to the back, where it can be taken off.
        std::pop_heap(in.freeSequences.begin(), in.freeSequences.end(), std::greater<>());
        index = in.freeSequences.back();
        in.freeSequences.pop_back();
    } else {
        index = static_cast<std::uint32_t>(in.sequences.size());
        in.sequences.emplace_back();
    }
    in.sequenceHighWater = std::max<std::size_t>(in.sequenceHighWater, index + 1);
    engine::SequenceRecord& r = in.sequences[index];
    r.coroutine = h;
    r.owner = this;
    r.name = engine::internSequenceName(name);
    r.inUse = true;
    r.stopped = false;
    // Lets unhandled_exception find the owner to report against, so it must be set before the
    // first step.
    h.promise().record = index;
    ++sequenceCount_;
    // Taken before the step, since the generation changes as soon as the record is freed.
    SequenceId id{index, r.generation};
    // The first step runs now, inside this call.
    r.running = true;
    Behaviour* previous = in.context;
    in.context = this;
    h.resume();
    in.context = previous;
    // Fetched anew, as the step may have grown the vector. A sequence that finished or was stopped
    // in its first step is freed at once and yields an empty id.
    engine::SequenceRecord& after = in.sequences[index];
    after.running = false;
    if (after.stopped || h.done()) {
        engine::freeRecord(index);
        return {};
    }
    return id;
}

// The result is empty even when the sequence starts, so it cannot be used with stopSequence.
SequenceId Behaviour::startSequence(std::string_view name) {
    const OpInfo* op = type() ? type()->op(name) : nullptr;
    if (!op || !op->isSequence) {
        Log::error(engine::describe(this) + ": no sequence named \"" + std::string(name) + "\"");
        return {};
    }
    op->call(*this, Value{});
    return {};
}

void Behaviour::stopSequence(SequenceId id) {
    auto& seqs = engine::Engine::current().internals().sequences;
    if (!id || id.record >= seqs.size()) return;
    const engine::SequenceRecord& r = seqs[id.record];
    // The generation check turns a stale id into a no-op instead of stopping whichever run now
    // holds the slot.
    if (r.inUse && r.generation == id.generation && r.owner == this) engine::stopRecord(id.record);
}

// An empty name has id 0 and so stops the sequences that were started without a name.
void Behaviour::stopSequences(std::string_view name) {
    std::uint32_t nameId = engine::findSequenceName(name);
    if (nameId == ~0u || sequenceCount_ == 0) return;
    engine::Engine::Internals& in = engine::Engine::current().internals();
    for (std::uint32_t i = 1; i < in.sequenceHighWater; ++i)
        if (in.sequences[i].inUse && in.sequences[i].owner == this && in.sequences[i].name == nameId)
            engine::stopRecord(i);
}

void Behaviour::stopAllSequences() { engine::stopSequencesOf(*this); }

void Behaviour::invokeLater(std::string_view opName, float delaySeconds) {
    const OpInfo* op = type() ? type()->op(opName) : nullptr;
    if (!op || op->arg != ArgKind::None) {
        Log::error(engine::describe(this) + ": no operation without argument named \"" + std::string(opName) + "\"");
        return;
    }
    engine::Engine& e = engine::Engine::current();
    // The handle, not a pointer, is stored, so runDelayedCalls can tell when the behaviour is
    // gone. Even a zero or negative delay waits for the next frame.
    e.internals().delayedCalls.push_back(
        {handle(), op, e.clock().time + delaySeconds, e.clock().frame + 1, true});
}

void Behaviour::cancelInvokes(std::string_view opName) {
    // Only clears the flag: an operation may cancel from within runDelayedCalls, and erasing here
    // would shift the entries under its loop.
    for (engine::DelayedCall& d : engine::Engine::current().internals().delayedCalls)
        if (d.inUse && d.owner == handle() && d.op->name == opName) d.inUse = false;
}
