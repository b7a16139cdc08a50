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
    // A fault in an every-frame hook would otherwise repeat every frame: each
    // distinct fault of a behaviour is reported once.
    Engine::Internals& in = Engine::current().internals();
    Handle h = who ? who->handle() : Handle{};
    for (const auto& [handle, text] : in.reportedFaults)
        if (handle == h && text == line) return;
    in.reportedFaults.emplace_back(h, line);
    Log::error(line);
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
// any of them ends the chain.
void SceneEvent::invoke() const {
    if (bound_.empty() && listeners_.empty()) return;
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
            EngineObject* target = detail::resolve(binding.target);
            if (!target) {
                throw SceneFault{SceneFault::Kind::DestroyedReference, nullptr,
                                 "event target of \"" + binding.op->name + "\" (bound at line " +
                                     std::to_string(binding.line) + ") is gone"};
            }
            if (auto* b = dynamic_cast<Behaviour*>(target)) in.context = b;
            binding.op->call(*target, binding.arg);
        }
        for (std::size_t i = 0; i < count; ++i) {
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
