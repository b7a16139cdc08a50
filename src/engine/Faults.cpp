// Scene-data faults met at run time, and event invocation: one diagnostic
// line per fault, naming the behaviour, its object and the field.
#include <cstdint>
#include <exception>

#include "engine/Internals.h"
#include "platform/Log.h"

namespace engine {

std::string describe(const Behaviour* b) {
    if (!b) return "scene";
    std::string type = b->type() ? b->type()->name : "behaviour";
    return type + " on \"" + b->object().path() + "\"";
}

namespace {
// Where in `b`'s reflected fields `where` lives: "LevelFailed", or inside a
// record or list "organType[3].organSprites[1]"; empty if nowhere.
std::string fieldAt(Behaviour* b, const void* where) {
    if (!b || !where) return {};
    return fieldPathAt(*b, where);
}
}  // namespace

void reportCurrentException(Behaviour* who, std::exception_ptr e) {
    std::string line = describe(who) + ": ";
    try {
        std::rethrow_exception(e);
    } catch (const SceneFault& f) {
        const std::string field = fieldAt(who, f.where);
        if (!field.empty()) line += "field \"" + field + "\": ";
        line += f.what;
    } catch (const std::exception& ex) {
        line += std::string("unexpected failure: ") + ex.what();
    } catch (...) {
        line += "unexpected failure";
    }
    reportOnce(who, line);
}

namespace {
std::uint64_t faultKey(Handle h) { return (std::uint64_t{h.generation} << 32) | h.index; }
}  // namespace

// A fault in an every-frame hook would otherwise repeat every frame: each
// distinct fault of a behaviour is reported once.
void reportOnce(const Behaviour* who, const std::string& line) {
    Engine::Internals& in = Engine::current().internals();
    if (!in.reportedFaults[faultKey(who ? who->handle() : Handle{})].insert(line).second) return;
    Log::error(line);
}

void forgetFaultsOf(Handle h) {
    auto& faults = Engine::current().internals().reportedFaults;
    if (!faults.empty()) faults.erase(faultKey(h));
}

void forgetSceneFaults() { forgetFaultsOf(Handle{}); }

// ---- Re-entry ----------------------------------------------------------------

namespace {
std::string describeFrame(const ReentryFrame& f) {
    using K = ReentryFrame::Kind;
    switch (f.kind) {
        case K::Event: {
            // Usually a field of the behaviour whose step fires it; else it is
            // looked for among every behaviour there is (this is the error path).
            Behaviour* owner = f.who;
            std::string field = fieldAt(owner, f.what);
            for (SceneObject* o : Engine::current().objects()) {
                if (!field.empty()) break;
                for (Behaviour* b : o->behaviours())
                    if (!(field = fieldAt(b, f.what)).empty()) {
                        owner = b;
                        break;
                    }
            }
            if (field.empty()) return "an event fired by " + describe(f.who);
            return "event \"" + field + "\" of " + describe(owner);
        }
        case K::SetActive:
            return "setActive of \"" + static_cast<const SceneObject*>(f.what)->path() + "\"";
        case K::SetParent:
            return "setParent of \"" + static_cast<const SceneObject*>(f.what)->path() + "\"";
        case K::SetEnabled: return "setEnabled of " + describe(static_cast<const Behaviour*>(f.what));
        case K::Sequence: return "a sequence of " + describe(static_cast<const Behaviour*>(f.what));
    }
    return "a call";
}

// The chain from the outermost call in. A runaway chain nearly always ends in
// a cycle: from where it starts, one turn of it is shown and then "...".
std::string describeChain(const ReentryFrame* frames, std::size_t n) {
    std::size_t shown = n;
    for (std::size_t period = 1; 2 * period <= n; ++period) {
        bool repeats = true;
        for (std::size_t k = 0; k < period && repeats; ++k) repeats = frames[n - 1 - k] == frames[n - 1 - k - period];
        if (!repeats) continue;
        std::size_t start = n - 2 * period;
        while (start > 0 && frames[start - 1] == frames[start - 1 + period]) --start;
        shown = start + period + 1;
        break;
    }
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) text += " > ";
        text += describeFrame(frames[i]);
    }
    if (shown < n) text += " > ...";
    return text;
}
}  // namespace

ReentryGuard::ReentryGuard(ReentryFrame::Kind kind, const void* what)
    : in_(Engine::current().internals()), admitted_(false) {
    if (in_.reentryCut) return;
    ReentryFrame frame{kind, what, in_.context};
    if (in_.reentryDepth < kMaxReentry) {
        in_.reentry[in_.reentryDepth++] = frame;
        admitted_ = true;
        return;
    }
    in_.reentryCut = true;
    ReentryFrame chain[kMaxReentry + 1];
    std::copy(std::begin(in_.reentry), std::end(in_.reentry), chain);
    chain[kMaxReentry] = frame;
    reportOnce(frame.who, describeFrame(frame) + ": calls re-entered " + std::to_string(kMaxReentry) +
                              " deep; the innermost call is dropped (chain: " +
                              describeChain(chain, kMaxReentry + 1) + ")");
}

ReentryGuard::~ReentryGuard() {
    if (!admitted_) return;
    if (--in_.reentryDepth == 0) in_.reentryCut = false;
}

}  // namespace engine

void detail::throwMissingReference(const void* where, Handle h, const TypeInfo* type) {
    std::string what = type ? type->name : std::string("object");
    what += h ? " reference points to a destroyed object" : " reference is empty";
    throw SceneFault{h ? SceneFault::Kind::DestroyedReference : SceneFault::Kind::EmptyReference, where, what};
}

void detail::throwIndexOutOfRange(const void* where, std::size_t index, std::size_t size) {
    throw SceneFault{SceneFault::Kind::IndexOutOfRange, where,
                     "index " + std::to_string(index) + " is out of range (" + std::to_string(size) + " entries)"};
}

// Bound callbacks first, then a snapshot of the run-time listeners. A fault in
// any of them ends the chain, and so does a runaway chain being cut.
void SceneEvent::invoke() const {
    if (bound_.empty() && listeners_.empty()) return;
    engine::ReentryGuard guard(engine::ReentryFrame::Kind::Event, this);
    if (!guard.admitted()) return;
    ++engine::Engine::current().happenings().events;
    engine::Engine::Internals& in = engine::Engine::current().internals();
    Behaviour* previous = in.context;
    constexpr std::size_t kInline = 16;
    Listener inlineCopy[kInline];
    std::vector<Listener> heapCopy;
    const Listener* walk = inlineCopy;
    const std::size_t count = listeners_.size();
    if (count <= kInline) {
        std::copy(listeners_.begin(), listeners_.end(), inlineCopy);
    } else {
        heapCopy = listeners_;
        walk = heapCopy.data();
    }
    try {
        for (const EventBinding& binding : bound_) {
            if (in.reentryCut) break;
            EngineObject* target = detail::resolve(binding.target);
            if (!target) {
                throw SceneFault{SceneFault::Kind::DestroyedReference, nullptr,
                                 "event target of \"" + binding.op->name + "\" (bound at line " +
                                     std::to_string(binding.line) + ") is gone"};
            }
            if (auto* b = dynamic_cast<Behaviour*>(target)) in.context = b;
            binding.op->call(*target, binding.arg);
        }
        for (std::size_t i = 0; i < count && !in.reentryCut; ++i) {
            EngineObject* target = detail::resolve(walk[i].target);
            if (!target)
                throw SceneFault{SceneFault::Kind::DestroyedReference, nullptr, "event listener's object is gone"};
            if (auto* b = dynamic_cast<Behaviour*>(target)) in.context = b;
            walk[i].call(target);
        }
    } catch (...) {
        engine::reportCurrentException(in.context, std::current_exception());
    }
    in.context = previous;
}
