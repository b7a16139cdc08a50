// Expectations from a run (engine/record/ExpectWriter.h).
#include "engine/record/ExpectWriter.h"

#include <charconv>

#include "engine/Engine.h"
#include "engine/headless/InputScript.h"
#include "engine/record/Lines.h"
#include "platform/Object.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::record {

// Compares snapshots of the scene and the stored keys at chosen frames of a run and writes the
// differences as `expect` lines. The constructor settles the frames and the reasons for them;
// begin() takes the first snapshot and must come before after(), which calls block() once a chosen
// or the last frame has run. A block measures against `before_` and the stored keys kept earlier,
// then replaces `before_` and `storeBefore_`, so frames have to come in order.
const ExpectWriter::Seen* ExpectWriter::World::find(const std::string& path) const {
    const auto it = at.find(path);
    return it == at.end() ? nullptr : &list[it->second].second;
}

// `store` is kept by reference, so it must outlive the writer. A press at frame 120 chooses frame
// 119; if 119 is also in `extra`, its reasons read "before the press at frame 120; asked for".
ExpectWriter::ExpectWriter(const InputScript& script, const std::vector<std::uint64_t>& extra,
                           const InMemoryPreferenceStore::Entries& store)
    : store_(store) {
    auto choose = [&](std::uint64_t frame, const std::string& why) {
        std::string& reasons = chosen_[frame];
        reasons += reasons.empty() ? why : "; " + why;
    };
    for (const InputCommand& c : script.commands) {
        const bool press = c.kind == InputCommand::Kind::Press, choice = c.kind == InputCommand::Kind::Choose;
        if ((press || choice) && c.frame > 1)
            choose(c.frame - 1, std::string(press ? "before the press" : "before the choice") + " at frame " +
                                    std::to_string(c.frame));
    }
    for (std::uint64_t f : extra) choose(f, "asked for");
}

ExpectWriter::World ExpectWriter::look() const {
    World w;
    std::string path;
    for (SceneObject* o : Engine::current().objects()) {
        // An `expect` line needs a path that finds its object, so an object without one is left
        // out, as is one about to be destroyed.
        if (o->destroyQueued() || !objectPath(*o, path) || w.at.count(path)) continue;
        Seen s;
        if (o->parent()) objectPath(*o->parent(), s.parent);
        s.active = o->activeInHierarchy();
        s.ui = static_cast<bool>(o->getComponent<RectTransform>());
        if (Ref<Text> t = o->getComponent<Text>()) {
            s.hasText = t->hasText();
            s.text = t->text();
        }
        w.at.emplace(path, w.list.size());
        w.list.emplace_back(path, std::move(s));
    }
    return w;
}

void ExpectWriter::begin() {
    before_ = look();
    storeAtStart_ = storeBefore_ = store_;
}

void ExpectWriter::after(std::uint64_t frame, bool last) {
    auto it = chosen_.find(frame);
    if (it == chosen_.end() && !last) return;
    std::string why = it == chosen_.end() ? std::string() : it->second;
    if (last) why += why.empty() ? "the end of the run" : "; the end of the run";
    block(frame, why, last);
}

void ExpectWriter::block(std::uint64_t frame, const std::string& why, bool wholeStore) {
    const World now = look();
    const std::string at = std::to_string(frame) + " expect ";
    std::string body;
    // An object the earlier snapshot lacks counts as inactive: a panel that appears switched on
    // gets a line, one that appears switched off does not.
    auto changed = [&](const Seen& s, const std::string& path) {
        const Seen* was = before_.find(path);
        return s.ui && s.active != (was ? was->active : false);
    };
    // A panel's line stands for the widgets on it that went the same way.
    for (const auto& [path, s] : now.list) {
        if (!changed(s, path)) continue;
        // When a panel and its three buttons come on together, only the panel's line is written. A
        // button switched on under a panel that was on already keeps its own line, as that panel
        // did not change.
        if (const Seen* parent = now.find(s.parent); parent && changed(*parent, s.parent) && parent->active == s.active)
            continue;
        body += at + (s.active ? "active " : "inactive ");
        appendWord(body, path);
        body += '\n';
    }
    for (const auto& [path, s] : now.list) {
        if (!s.active || (!s.hasText && s.text.empty())) continue;
        const Seen* was = before_.find(path);
        // A text shown again after being hidden is written even when its words are the same.
        if (was && was->active && was->text == s.text) continue;
        body += at + "text ";
        appendWord(body, path);
        body += ' ';
        appendQuoted(body, s.text);
        body += '\n';
    }
    // The store: what changed since the block before, or at the end every
    // key the run changed.
    const InMemoryPreferenceStore::Entries& since = wholeStore ? storeAtStart_ : storeBefore_;
    auto pref = [&](const std::string& key, int value) {
        body += at + "pref ";
        appendWord(body, key);
        body += ' ' + std::to_string(value) + '\n';
    };
    for (const auto& [key, value] : store_) {
        const auto was = since.find(key);
        if (was == since.end() || was->second != value) pref(key, value);
    }
    for (const auto& [key, value] : since)
        if (!store_.count(key)) pref(key, 0);

    lines_ += "# frame " + std::to_string(frame) + ", " + why + (body.empty() ? ": nothing changed\n" : "\n");
    lines_ += body;
    // The next block measures from here; `storeAtStart_` is left alone, as the last block still
    // needs it.
    before_ = now;
    storeBefore_ = store_;
}

// For "120,300" the passes start at 0 and 4, and the next start, 8, is past the size and ends the
// loop. A start equal to the size still gets a pass, so an empty text or a trailing comma gives an
// empty item and fails. On false, `out` may hold the frames read before the bad one.
bool parseFrameList(const std::string& text, std::vector<std::uint64_t>& out) {
    out.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        std::uint64_t f = 0;
        const char* first = text.data() + at;
        const char* last = text.data() + comma;
        const auto [end, ec] = std::from_chars(first, last, f);
        if (ec != std::errc() || end != last || f < 1 || f > 2147483647) return false;
        out.push_back(f);
        at = comma + 1;
    }
    return !out.empty();
}

}  // namespace engine::record
