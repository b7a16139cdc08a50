// Checking, part zero: the templates a scene places and the level files it
// lists, read into one list of objects before anything else is checked, so
// that every check applies to what they hold as to the scene's own objects.
//
// Each placement opens a scope: its objects' ids are the placement's id and
// theirs ("scissors0/handles"), and a reference written in it resolves in it
// first, then in the file that placed it, outwards to the scene.
//
//   checkTopLevel       the scene file's own keys
//   expandEntries       one file's objects array, instance entries expanded in place
//   expandInstance      one { "id", "template", ... } entry, its overrides
//   expandLevels        the scene's level list, each level file under the level parent
//   loadSource, place   reading a template once, placing it in a scope
//   placePerLevel       the per-level parents' children, one per level, filled in
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine/scene/Checker.h"

namespace engine {
namespace scenefile {

namespace {
// '/' joins the ids of nested placements, so an id that held one could read as a path into a
// placed template. An empty id is refused too.
bool validId(std::string_view id) { return !id.empty() && id.find('/') == std::string_view::npos; }
}  // namespace

// Appends a scope and returns its index, since scopes_ may move when it grows. The new prefix is
// the outer prefix, the id and a '/': opening "marker0" inside a scope whose prefix is
// "scissors0/" gives "scissors0/marker0/".
std::uint32_t Checker::openScope(std::uint32_t outer, std::string_view id, std::uint32_t line) {
    Scope s;
    s.outer = outer;
    s.placedLine = line;
    // The level number is inherited, so a template placed anywhere below a level file still counts
    // as inside that level. levelFile is not passed on: expandLevels sets it only on the level
    // file's own scope.
    s.level = scopes_[outer].level;
    // The prefix is copied out first: appending a string's own bytes to it
    // may move them.
    scratch_.assign(idText(scopes_[outer].prefix));
    scratch_ += id;
    scratch_ += '/';
    s.prefix = {static_cast<std::uint32_t>(idText_.size()), static_cast<std::uint32_t>(scratch_.size())};
    idText_ += scratch_;
    // The scope's drafts are the range from first to end in drafts_. It starts empty and stays so
    // when the file can't be read or isn't placed; place sets the end once expansion is over.
    s.first = s.end = static_cast<std::uint32_t>(drafts_.size());
    scopes_.push_back(s);
    return static_cast<std::uint32_t>(scopes_.size() - 1);
}

// Records the full id of something that was refused, built from the scope's prefix and the id.
// placePerLevel shows the purpose: a reference that resolves to kPoisoned is passed over in
// silence, because the cause has been reported already.
void Checker::poison(std::uint32_t scope, std::string_view id) {
    const std::string_view prefix = idText(scopes_[scope].prefix);
    scratch_.assign(prefix);
    scratch_ += id;
    poisoned_.push_back({static_cast<std::uint32_t>(idText_.size()), static_cast<std::uint32_t>(scratch_.size())});
    idText_ += scratch_;
}

// Layers are linked per object in the order they are added. An inner placement is expanded
// completely before the instance around it adds its own, so the list runs from the innermost file
// outwards. The scope kept with a layer is that of the file where the node is written.
void Checker::addLayer(std::uint32_t object, std::uint32_t node, std::uint32_t scope, bool instance) {
    ObjectDraft& d = drafts_[object];
    appendLinked(layers_, d.firstLayer, d.lastLayer, Layer{node, scope, kNone, instance});
}

// Returns the node of the "levels" member, or kNone, for the caller to expand later. The "objects"
// array is handed on through sources_[0], which must exist before this runs and stands for the
// scene file itself. A fault in one key does not stop the others from being checked.
std::uint32_t Checker::checkTopLevel() {
    const Node& root = t_.nodes[t_.root];
    if (root.kind != NodeKind::Object) {
        fault(root.line, std::string("expected an object at the top level, got ") + describe(root));
        return kNone;
    }
    std::uint32_t found[3] = {kNone, kNone, kNone};  // name, objects, levels
    // A node's children follow it directly in the vector, each with its own subtree behind it.
    // skip moves to the next sibling, and kids.end is one past the last descendant.
    for (std::uint32_t i = t_.root + 1; i < root.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        const int slot = m.key == kName ? 0 : m.key == kObjects ? 1 : m.key == kLevels ? 2 : -1;
        // The first occurrence of a key is the one used; a repeat is reported and otherwise
        // ignored.
        if (slot < 0 || found[slot] != kNone)
            fault(m.keyLine, (slot >= 0 ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
        else
            found[slot] = i;
    }
    if (found[0] != kNone) {
        const Node& name = t_.nodes[found[0]];
        if (name.kind == NodeKind::String)
            out_.name = t_.str(name);
        else
            fault(name.keyLine, std::string("name: expected a string, got ") + describe(name));
    }
    if (found[1] == kNone) {
        fault(root.line, "missing \"objects\" array");
    } else if (t_.nodes[found[1]].kind != NodeKind::Array) {
        fault(t_.nodes[found[1]].keyLine,
              std::string("objects: expected an array, got ") + describe(t_.nodes[found[1]]));
    } else {
        sources_[0].objects = found[1];
    }
    return found[2];
}

// Files one plain entry as a draft. All the scopes start out as the scope it is written in; if the
// draft turns out to be the root of a placement, expandInstance or expandLevels changes its label
// and parent scope afterwards.
void Checker::addDraft(std::uint32_t entry, std::uint32_t scope) {
    ObjectDraft d;
    d.entry = entry;
    d.scope = d.parentScope = d.labelScope = scope;
    d.labelLine = t_.nodes[entry].line;
    // Only a string is kept as the parent. A missing, null or wrongly typed parent all leave kNone
    // here, which is why place looks at the entry again before it takes a draft for a root.
    if (const std::uint32_t p = t_.member(entry, kParent); p != kNone && t_.nodes[p].kind == NodeKind::String)
        d.parent = p;
    if (const std::uint32_t id = t_.member(entry, kId); id != kNone && t_.nodes[id].kind == NodeKind::String) {
        const std::string_view text = t_.str(t_.nodes[id]);
        // Named in messages even when the id is refused (it holds '/'); only
        // a good one is filed. Every id's text is written here, before the
        // id table takes views of it.
        if (!text.empty()) {
            const std::string_view prefix = idText(scopes_[scope].prefix);
            // The span is worked out before anything is appended: in a scope with prefix
            // "level2/", the id "door" gets a length of 7 + 4 = 11 and starts at the present end
            // of idText_.
            d.fullId = {static_cast<std::uint32_t>(idText_.size()), static_cast<std::uint32_t>(prefix.size() + text.size())};
            // prefix is a view into idText_, the string about to grow, so it goes through scratch_
            // first.
            scratch_.assign(prefix);
            idText_ += scratch_;
            idText_ += text;
            d.label = d.fullId;
            d.hasId = validId(text);
        }
    }
    drafts_.push_back(d);
    // The scene's own objects, in scope 0, are not counted against the limit. The draft that goes
    // over it is still filed; stop_ then ends the expansion loops, and testing it here keeps the
    // message from repeating.
    if (scope != 0 && ++expandedObjects_ > kMaxExpandedObjects && !stop_) {
        stop_ = true;
        // The limit concerns the whole scene and not the file being expanded, so the fault is
        // raised in scope 0, at the scene line that outerLine_ remembers.
        const std::uint32_t keep = scope_;
        scope_ = 0;
        object_ = kNone;
        label_.clear();
        path_.clear();
        fault(outerLine_, "templates and level files place more than " + std::to_string(kMaxExpandedObjects) +
                              " objects");
        scope_ = keep;
    }
}

// Walks one objects array, recursing through expandInstance and place for entries that are
// instances. Drafts are therefore filed depth first, in the order written, with a placed
// template's objects where its instance stands.
void Checker::expandEntries(std::uint32_t objects, std::uint32_t scope, std::uint32_t depth) {
    // By index: reading a template appends to the node vector.
    const std::uint32_t end = t_.nodes[objects].num.kids.end;
    for (std::uint32_t i = objects + 1; i < end && !stop_; i = t_.skip(i)) {
        // Tracks the scene entry being expanded, however deep the recursion goes from it. For
        // level files, expandLevels sets the line, since their scopes are never 0.
        if (scope == 0) outerLine_ = t_.nodes[i].line;
        // The key alone decides: an entry whose "template" has the wrong type still goes to
        // expandInstance, which reports it.
        if (t_.member(i, kTemplate) != kNone)
            expandInstance(i, scope, depth);
        else
            addDraft(i, scope);
    }
}

// Gives the index of the parsed file, or kNone if it can't be used. Files are known by the name
// locate yields in shown, so a second placement reuses the nodes of the first. A file that failed
// once returns kNone again without a second report. The inner scope must be open already, because
// it receives the source that messages about the file refer to.
std::uint32_t Checker::loadSource(std::string_view written, const char* what, std::uint32_t line,
                                  std::uint32_t inner) {
    std::string shown, error;
    if (!read_.locate(written, shown, error)) {
        fault(line, std::string(what) + ": " + error);
        return kNone;
    }
    if (auto known = sourceByName_.find(shown); known != sourceByName_.end()) {
        scopes_[inner].source = known->second;
        return sources_[known->second].failed ? kNone : known->second;
    }
    const auto index = static_cast<std::uint32_t>(sources_.size());
    // Filed before the file is read, so that a failed read is remembered as well and later
    // placements do not try again.
    sources_.push_back({shown});
    sourceByName_.emplace(shown, index);
    scopes_[inner].source = index;
    Source& src = sources_[index];
    std::string text;
    if (!read_.read(shown, text, error)) {
        src.failed = true;
        fault(line, std::string(what) + " " + scenefile::quoted(written) + ": " + error);
        return kNone;
    }

    // What goes wrong inside the file is reported there, with where it is placed.
    const std::uint32_t keepScope = scope_, keepObject = object_;
    // The caller's place is set aside while faults are reported against the inner scope, and put
    // back at the end. Every outcome below must therefore reach that code: an early return would
    // leave the checker reporting in the wrong file.
    std::string keepLabel = std::move(label_), keepPath = std::move(path_);
    scope_ = inner;
    object_ = kNone;
    label_.clear();
    path_.clear();
    // The difference in node count after parsing is what one placement of this file costs. Callers
    // add it to expandedValues_ each time they place it, even when the file is not read again.
    const std::size_t nodesBefore = t_.nodes.size();
    std::uint32_t root = kNone, errorLine = 0;
    std::string syntaxError;
    // Spans keep offsets and lengths in 32 bits, so a text of 4294967295 bytes or more is refused
    // before parsing.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        fault(0, "file too large");
        src.failed = true;
    } else if (!appendDocument(text, t_, syntaxError, errorLine, root)) {
        fault(errorLine, "syntax error: " + syntaxError);
        src.failed = true;
    } else {
        sources_[index].nodes = static_cast<std::uint32_t>(t_.nodes.size() - nodesBefore);
        const Node& top = t_.nodes[root];
        if (top.kind != NodeKind::Object) {
            fault(top.line, std::string("expected an object at the top level, got ") + describe(top));
            sources_[index].failed = true;
        } else {
            std::uint32_t objects = kNone;
            // An unknown or repeated key is reported but does not mark the source as failed: its
            // first "objects" array is still placed, so that faults among its objects come out in
            // the same run.
            for (std::uint32_t i = root + 1; i < top.num.kids.end; i = t_.skip(i)) {
                const Node& m = t_.nodes[i];
                if (m.key == kObjects && objects == kNone)
                    objects = i;
                else
                    fault(m.keyLine, (m.key == kObjects ? "duplicate key " : "unknown key ") + quoted(t_.key(m)) +
                                         (m.key == kName || m.key == kLevels
                                              ? " (a template or level file holds \"objects\" only)"
                                              : ""));
            }
            if (objects == kNone) {
                fault(top.line, "missing \"objects\" array");
                sources_[index].failed = true;
            } else if (t_.nodes[objects].kind != NodeKind::Array) {
                fault(t_.nodes[objects].keyLine,
                      std::string("objects: expected an array, got ") + describe(t_.nodes[objects]));
                sources_[index].failed = true;
            } else {
                sources_[index].objects = objects;
            }
        }
    }
    scope_ = keepScope;
    object_ = keepObject;
    label_ = std::move(keepLabel);
    path_ = std::move(keepPath);
    return sources_[index].failed ? kNone : index;
}

// Expands a loaded source into the open scope and returns the draft of its root, or kNone. The
// caller has to rule out a cycle and a spent budget first. With several roots the first is
// returned and each later one is reported.
std::uint32_t Checker::place(std::uint32_t source, std::uint32_t inner, std::uint32_t depth) {
    // chain_ holds the sources being expanded at this moment, outermost first. expandInstance
    // searches it for cycles, so the push and pop have to enclose the recursion exactly.
    chain_.push_back(source);
    expandEntries(sources_[source].objects, inner, depth);
    chain_.pop_back();
    // Taken after the recursion, so the range also covers the drafts of templates placed inside
    // this one. applyOverrides relies on that to reach them.
    scopes_[inner].end = static_cast<std::uint32_t>(drafts_.size());

    // One root: the entry written without a parent. What the file fails to
    // have is said there, once for each placement.
    std::uint32_t root = kNone;
    const std::uint32_t keepScope = scope_;
    scope_ = inner;
    object_ = kNone;
    const std::string keepLabel = std::move(label_);
    label_.clear();
    for (std::uint32_t i = scopes_[inner].first; i < scopes_[inner].end; ++i) {
        const ObjectDraft& d = drafts_[i];
        if (d.scope != inner || d.parent != kNone) continue;
        const std::uint32_t p = t_.member(d.entry, kParent);
        // An explicit null counts the same as no parent at all.
        if (p != kNone && t_.nodes[p].kind != NodeKind::Null) continue;  // a faulty parent: reported with the entry
        if (root == kNone) {
            root = i;
            continue;
        }
        object_ = i;
        fault(t_.nodes[d.entry].line, "a second root: a template or level file holds one object without a "
                                      "\"parent\" (the first is " +
                                          objectLabel(root) + " at line " +
                                          std::to_string(t_.nodes[drafts_[root].entry].line) + ")");
        object_ = kNone;
    }
    // When a limit has cut the expansion short, the root may simply not have been reached, so its
    // absence is not reported.
    if (root == kNone && !stop_) fault(t_.nodes[sources_[source].objects].keyLine,
                                       "no root: a template or level file holds one object without a \"parent\"");
    scope_ = keepScope;
    label_ = keepLabel;
    if (root != kNone) drafts_[root].isRoot = true;
    return root;
}

// Works in a fixed order: check the id and keys, open a scope, load the template, refuse cycles
// and excess, place it, then lay the instance's own values and its overrides over the result. Once
// the id is known to be good and new, each failure poisons it.
void Checker::expandInstance(std::uint32_t entry, std::uint32_t scope, std::uint32_t depth) {
    scope_ = scope;
    object_ = kNone;
    path_.clear();
    label_.clear();
    // This reference is good only until loadSource, which can grow the node vector. Code after
    // that call goes back to t_.nodes by index.
    const Node& e = t_.nodes[entry];
    const std::uint32_t idNode = t_.member(entry, kId);
    if (idNode == kNone) {
        fault(e.line, "object without an \"id\"");
        return;
    }
    const Node& idValue = t_.nodes[idNode];
    if (idValue.kind != NodeKind::String) {
        label_ = "objects";
        fault(idValue.keyLine, std::string("id: expected a string, got ") + describe(idValue));
        return;
    }
    // A copy, not a view: loading the template adds to the text this one comes from, and the id is
    // needed afterwards.
    const std::string id(t_.str(idValue));
    const std::uint32_t idKeyLine = idValue.keyLine;  // reading the template moves the nodes
    if (!validId(id)) {
        fault(idValue.keyLine, id.empty() ? "id: must not be empty"
                                          : "object " + scenefile::quoted(id) + ": id: must not hold '/' (it parts the ids "
                                                                     "of placed templates)");
        return;
    }
    const std::string fullId = std::string(idText(scopes_[scope].prefix)) + id;
    label_ = "object " + scenefile::quoted(fullId);
    // A second instance of one id would repeat every id inside it as well:
    // said once, here, and the second is not placed.
    if (auto [first, fresh] = instanceIds_.try_emplace(fullId, t_.nodes[entry].line); !fresh) {
        fault(idKeyLine, "duplicate id (first at line " + std::to_string(first->second) + ")");
        return;
    }

    // The instance's own keys: where its template goes, and what it changes.
    constexpr std::uint32_t kAllowed = 1u << kId | 1u << kTemplate | 1u << kParent | 1u << kName | 1u << kActive |
                                       1u << kPosition | 1u << kRotation | 1u << kScale | 1u << kOverrides;
    std::uint32_t seen = 0;
    std::uint32_t templateNode = kNone, overrides = kNone, parent = kNone;
    for (std::uint32_t i = entry + 1; i < e.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        const bool known = m.key < 32 && (kAllowed & (1u << m.key));
        if (!known || (seen & (1u << m.key))) {
            std::string why = (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m));
            if (m.key == kComponents || m.key == kTag || m.key == kLayer || m.key == kSurviveLoads)
                why += " (an instance sets it on the template's objects under \"overrides\")";
            fault(m.keyLine, why);
            continue;
        }
        // Set only for accepted keys. A repeat goes to the fault above, and the first occurrence
        // stays in force.
        seen |= 1u << m.key;
        if (m.key == kTemplate) templateNode = i;
        if (m.key == kOverrides) overrides = i;
        if (m.key == kParent) parent = i;
    }
    // expandEntries calls this function only for entries that have a "template" key, so
    // templateNode has been set by the loop.
    if (t_.nodes[templateNode].kind != NodeKind::String) {
        fault(t_.nodes[templateNode].keyLine,
              std::string("template: expected a content path, got ") + describe(t_.nodes[templateNode]));
        poison(scope, id);
        return;
    }
    const std::string written(t_.str(t_.nodes[templateNode]));
    const std::uint32_t line = t_.nodes[templateNode].keyLine;
    if (depth + 1 > kMaxTemplateDepth) {
        // Keyed by the file and line of the instance entry, not by the placement: a template
        // placed five times with the same bad line in it gives one message.
        if (reportedSites_.emplace(scopes_[scope].source, line).second) {
            fault(line, "template " + scenefile::quoted(written) + ": templates placed more than " +
                            std::to_string(kMaxTemplateDepth) + " deep");
        }
        poison(scope, id);
        return;
    }
    // Opened before loading, since loadSource files the source in this scope and reports the
    // file's own faults through it.
    const std::uint32_t inner = openScope(scope, id, line);
    const std::uint32_t source = loadSource(written, "template", line, inner);
    if (source == kNone) {
        poison(scope, id);
        return;
    }
    // A cycle shows as a source that is still being expanded. If the chain is scene, a, b and b
    // places a, the search stops at a and the message reads "a -> b -> a". The test has to come
    // before place, which would otherwise recurse until the depth limit.
    if (auto loop = std::find(chain_.begin(), chain_.end(), source); loop != chain_.end()) {
        if (reportedSites_.emplace(scopes_[scope].source, line).second) {
            std::string names;
            for (auto at = loop; at != chain_.end(); ++at) names += sources_[*at].shown + " -> ";
            fault(line, "template cycle " + names + sources_[source].shown);
        }
        poison(scope, id);
        return;
    }
    // Counted per placement, not per file: a template of 300 nodes placed four times adds 1200.
    // The total is checked before placing, so nothing is expanded beyond the limit.
    expandedValues_ += sources_[source].nodes;
    if (expandedValues_ > kMaxExpandedValues) {
        if (!stop_) fault(line, "templates and level files repeat more than " + std::to_string(kMaxExpandedValues) +
                                    " values");
        stop_ = true;
        poison(scope, id);
        return;
    }

    const std::uint32_t root = place(source, inner, depth + 1);
    if (root != kNone) {
        ObjectDraft& r = drafts_[root];
        // The root is shown under the instance's id while its full id keeps the inner one: with
        // template root "handles" and instance "scissors0", the label is "scissors0" and the full
        // id "scissors0/handles".
        scratch_.assign(idText(scopes_[scope].prefix));
        scratch_ += id;
        r.label = {static_cast<std::uint32_t>(idText_.size()), static_cast<std::uint32_t>(scratch_.size())};
        idText_ += scratch_;
        r.labelLine = t_.nodes[entry].line;
        r.labelKeyLine = idKeyLine;
        r.labelScope = scope;
        // The instance says where the root goes, and its parent is looked up from the file that
        // holds the instance, hence parentScope. A missing or null parent leaves the root without
        // one in that file.
        r.parent = parent != kNone && t_.nodes[parent].kind == NodeKind::String ? parent : kNone;
        r.parentScope = scope;
        // Added after everything the template brought, and before applyOverrides adds its layers,
        // so the order of the list is template, instance, overrides.
        addLayer(root, entry, scope, true);
        scope_ = scope;
        object_ = kNone;
        if (parent != kNone && t_.nodes[parent].kind != NodeKind::String && t_.nodes[parent].kind != NodeKind::Null)
            fault(t_.nodes[parent].keyLine,
                  std::string("parent: expected the id of another object, or null, got ") +
                      describe(t_.nodes[parent]));
    } else {
        // Nothing names the instance: what refers to it was refused with it.
        poison(scope, id);
    }
    // Runs even without a root, so that mistakes in the override keys are still reported. With
    // root as kNone, no target compares equal to it.
    if (overrides != kNone) applyOverrides(entry, scope, inner, root);
}

// Adds one layer for each accepted member of "overrides", found by its path inside the instance.
// Nothing is merged here; the layers only refer to the nodes.
void Checker::applyOverrides(std::uint32_t entry, std::uint32_t scope, std::uint32_t inner, std::uint32_t root) {
    scope_ = scope;
    object_ = kNone;
    const std::uint32_t overrides = t_.member(entry, kOverrides);
    const Node& o = t_.nodes[overrides];
    if (o.kind != NodeKind::Object) {
        fault(o.keyLine, std::string("overrides: expected an object of ids inside the template, got ") + describe(o));
        return;
    }
    // The instance's objects by their ids inside it: "handles", "marker0/cut".
    const std::string_view prefix = idText(scopes_[inner].prefix);
    // The keys are views into idText_, so nothing may be appended to that string while this map is
    // in use. addLayer touches only the layers.
    std::unordered_map<std::string_view, std::uint32_t> inside;
    inside.reserve(scopes_[inner].end - scopes_[inner].first);
    for (std::uint32_t i = scopes_[inner].first; i < scopes_[inner].end; ++i) {
        const ObjectDraft& d = drafts_[i];
        if (!d.hasId) continue;
        // With the prefix "scissors0/", the full id "scissors0/handles" is filed as "handles".
        // emplace keeps the first draft if two have the same id.
        inside.emplace(idText(d.fullId).substr(prefix.size()), i);
        // A template placed inside this one is named by its instance's id.
        const std::string_view label = idText(d.label);
        // The instance's own root fails the length test, as its label "scissors0" is shorter than
        // the prefix "scissors0/". A nested root labelled "scissors0/marker0" passes and is filed
        // as "marker0".
        if (d.isRoot && label.size() > prefix.size() && label.starts_with(prefix))
            inside.emplace(label.substr(prefix.size()), i);
    }
    // Holds draft indexes, not paths, because a nested root can be reached both by its instance's
    // id and by its own full path. Comparing paths would let it be overridden twice.
    std::vector<std::uint32_t> seen;
    for (std::uint32_t i = overrides + 1; i < o.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        const std::string_view path = t_.key(m);
        PathScope at(path_);
        path_ = "overrides." + std::string(path);
        auto target = inside.find(path);
        if (target == inside.end()) {
            fault(m.keyLine, "no object " + quoted(path) + " in " + sources_[scopes_[inner].source].shown);
            continue;
        }
        if (std::find(seen.begin(), seen.end(), target->second) != seen.end()) {
            fault(m.keyLine, "overridden twice");
            continue;
        }
        seen.push_back(target->second);
        if (m.kind != NodeKind::Object) {
            fault(m.keyLine, std::string("expected an object of entry keys, got ") + describe(m));
            continue;
        }
        // The root's place is the instance's to say, once.
        if (target->second == root) {
            bool twice = false;
            for (std::uint32_t k = i + 1; k < m.num.kids.end; k = t_.skip(k)) {
                const std::uint32_t key = t_.nodes[k].key;
                if ((key == kName || key == kActive || key == kPosition || key == kRotation || key == kScale) &&
                    t_.member(entry, key) != kNone) {
                    fault(t_.nodes[k].keyLine, quoted(t_.key(t_.nodes[k])) + " is given on the instance already");
                    twice = true;
                }
            }
            // One clash drops the whole override of the root, not just the key that clashes.
            if (twice) continue;
        }
        // The scope passed is that of the file where the override is written, not the template's.
        addLayer(target->second, i, scope, false);
    }
    path_.clear();
}

// Checks the "levels" object, then places each file under the id "levelN". Roots are collected in
// levels_.roots without a parent; placePerLevel attaches them once ids can be resolved. A missing
// or faulty "parent" does not stop the files from being expanded, so their faults are reported
// too.
void Checker::expandLevels(std::uint32_t levels) {
    scope_ = 0;
    object_ = kNone;
    label_.clear();
    path_ = "levels";
    levels_.node = levels;
    const Node& l = t_.nodes[levels];
    if (l.kind != NodeKind::Object) {
        fault(l.keyLine, std::string("expected an object {\"parent\", \"files\", \"perLevel\"}, got ") + describe(l));
        path_.clear();
        return;
    }
    std::uint32_t files = kNone;
    for (std::uint32_t i = levels + 1; i < l.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        std::uint32_t* slot = m.key == kParent ? &levels_.parent : m.key == kFiles ? &files
                              : m.key == kPerLevel ? &levels_.perLevel : nullptr;
        if (!slot || *slot != kNone) {
            fault(m.keyLine, (slot ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
            continue;
        }
        *slot = i;
    }
    if (levels_.parent == kNone) fault(l.keyLine, "missing \"parent\": the object the levels go under");
    else if (t_.nodes[levels_.parent].kind != NodeKind::String)
        fault(t_.nodes[levels_.parent].keyLine,
              std::string("parent: expected the id of the level parent, got ") + describe(t_.nodes[levels_.parent]));
    if (levels_.perLevel != kNone && t_.nodes[levels_.perLevel].kind != NodeKind::Array) {
        fault(t_.nodes[levels_.perLevel].keyLine, std::string("perLevel: expected an array of ids, got ") +
                                                       describe(t_.nodes[levels_.perLevel]));
        // Cleared so that placePerLevel takes the list as absent and does not walk a node that is
        // no array.
        levels_.perLevel = kNone;
    }
    if (files == kNone) {
        fault(l.keyLine, "missing \"files\": the level files, in level order");
        path_.clear();
        return;
    }
    if (t_.nodes[files].kind != NodeKind::Array) {
        fault(t_.nodes[files].keyLine,
              std::string("files: expected an array of content paths, got ") + describe(t_.nodes[files]));
        path_.clear();
        return;
    }
    // Kept by value, as loading the level files can move the nodes. The loop uses indexes only,
    // and the reference l is not used from here on.
    const std::uint32_t end = t_.nodes[files].num.kids.end;
    std::uint32_t level = 0;
    for (std::uint32_t i = files + 1; i < end && !stop_; i = t_.skip(i), ++level) {
        scope_ = 0;
        object_ = kNone;
        label_.clear();
        path_ = "levels.files";
        appendIndex(path_, level);
        outerLine_ = t_.nodes[i].line;
        // One slot for each file reached, filled before anything can fail, so that the index in
        // roots stays the level number. If the second of three files fails, roots holds a draft,
        // kNone and a draft, and the third is still level 2.
        levels_.roots.push_back(kNone);
        const std::string id = "level" + std::to_string(level);
        if (t_.nodes[i].kind != NodeKind::String) {
            fault(t_.nodes[i].line, std::string("expected a content path, got ") + describe(t_.nodes[i]));
            poison(0, id);
            continue;
        }
        const std::string written(t_.str(t_.nodes[i]));
        const std::uint32_t inner = openScope(0, id, t_.nodes[i].line);
        // Must be set before place: scopes opened for templates inside the file copy the level
        // from here.
        scopes_[inner].level = level;
        scopes_[inner].levelFile = true;
        const std::uint32_t source = loadSource(written, "level file", t_.nodes[i].line, inner);
        if (source == kNone) {
            poison(0, id);
            continue;
        }
        // The scene has to be on chain_ while the levels are expanded, and this is the test that
        // depends on it.
        if (std::find(chain_.begin(), chain_.end(), source) != chain_.end()) {
            fault(t_.nodes[i].line, "level file " + scenefile::quoted(written) + " is the scene itself");
            poison(0, id);
            continue;
        }
        expandedValues_ += sources_[source].nodes;
        if (expandedValues_ > kMaxExpandedValues) {
            if (!stop_) fault(t_.nodes[i].line, "templates and level files repeat more than " +
                                                    std::to_string(kMaxExpandedValues) + " values");
            stop_ = true;
            poison(0, id);
            continue;
        }
        const std::uint32_t root = place(source, inner, 1);
        if (root == kNone) {
            poison(0, id);
            continue;
        }
        ObjectDraft& r = drafts_[root];
        // The scene's level list has no prefix, so the label is just the id, such as "level2".
        r.label = {static_cast<std::uint32_t>(idText_.size()), static_cast<std::uint32_t>(id.size())};
        idText_ += id;
        r.labelLine = r.labelKeyLine = t_.nodes[i].line;
        r.labelScope = 0;
        r.parent = kNone;  // the level parent, set once it is resolved
        r.parentScope = 0;
        levels_.roots.back() = root;
    }
    path_.clear();
}

// After the parents are resolved: the level roots go under the level parent,
// and each per-level parent gets one child per level, in level order. Its own
// children (those the scene writes under it) come first and take the first
// positions; each level file may place one object at its own level's
// position; the positions no one fills get an empty object "LevelN".
void Checker::placePerLevel() {
    // Relies on drafts_ and out_.objects sharing their indexes: drafts say where an object and its
    // parent were written, the plan holds the resolved parent.
    scope_ = 0;
    object_ = kNone;
    label_.clear();
    const auto levelCount = static_cast<std::uint32_t>(levels_.roots.size());
    // expandLevels reports a parent of the wrong type but leaves it set, so the type is tested
    // again.
    if (levels_.parent != kNone && t_.nodes[levels_.parent].kind == NodeKind::String) {
        path_ = "levels.parent";
        const Node& p = t_.nodes[levels_.parent];
        const std::uint32_t at = resolve(t_.str(p), 0);
        if (at == kNone) {
            fault(p.keyLine, "unknown id " + quoted(t_.str(p)));
        } else if (at != kPoisoned) {
            // A level parent inside a level would end up beneath a root that is itself to be
            // attached to it.
            if (scopes_[drafts_[at].scope].level != kNone)
                fault(p.keyLine, "the level parent " + objectLabel(at) + " is inside a level");
            else
                levels_.activities = at;
        }
    }
    path_.clear();
    if (levels_.activities != kNone) {
        for (std::uint32_t r : levels_.roots)
            if (r != kNone) out_.objects[r].parent = levels_.activities;
        // Child i of the level parent is level i: nothing else goes there.
        for (std::uint32_t c = 0; c < drafts_.size(); ++c) {
            // The level roots were just given this parent in the plan, but their drafts have none,
            // so the second test passes over them. What is left was written under the level parent
            // by hand.
            if (out_.objects[c].parent != levels_.activities || drafts_[c].parent == kNone) continue;
            scope_ = drafts_[c].parentScope;
            object_ = c;
            fault(t_.nodes[drafts_[c].parent].keyLine,
                  "the level parent " + objectLabel(levels_.activities) +
                      " takes its children from the level list only");
        }
        scope_ = 0;
        object_ = kNone;
    }

    if (levels_.perLevel != kNone) {
        const Node& list = t_.nodes[levels_.perLevel];
        std::uint32_t k = 0;
        // k advances on refused entries as well, so the index in the path matches the position in
        // the written list.
        for (std::uint32_t i = levels_.perLevel + 1; i < list.num.kids.end; i = t_.skip(i), ++k) {
            path_ = "levels.perLevel";
            appendIndex(path_, k);
            const Node& n = t_.nodes[i];
            if (n.kind != NodeKind::String) {
                fault(n.line, std::string("expected an id, got ") + describe(n));
                continue;
            }
            const std::uint32_t at = resolve(t_.str(n), 0);
            if (at == kPoisoned) continue;
            if (at == kNone) {
                fault(n.line, "unknown id " + quoted(t_.str(n)));
            } else if (at == levels_.activities) {
                fault(n.line, objectLabel(at) + " is the level parent");
            } else if (scopes_[drafts_[at].scope].level != kNone) {
                fault(n.line, objectLabel(at) + " is inside a level");
            } else if (std::find(levels_.perLevelParents.begin(), levels_.perLevelParents.end(), at) !=
                       levels_.perLevelParents.end()) {
                fault(n.line, objectLabel(at) + " is listed twice");
            } else {
                levels_.perLevelParents.push_back(at);
            }
        }
    }
    path_.clear();

    // Children by parent, in plan order.
    const auto objectCount = static_cast<std::uint32_t>(drafts_.size());
    std::vector<std::uint32_t> fixed, slots;
    for (std::uint32_t parent : levels_.perLevelParents) {
        fixed.clear();
        slots.assign(levelCount, kNone);
        for (std::uint32_t c = 0; c < objectCount; ++c) {
            if (out_.objects[c].parent != parent) continue;
            // The parent's scope is used because the root of a template placed by a level file has
            // its parent written in that level file, and so counts as the level's object.
            const Scope& written = scopes_[drafts_[c].parentScope];
            if (!written.levelFile) {
                fixed.push_back(c);
                continue;
            }
            const std::uint32_t level = written.level;
            scope_ = drafts_[c].parentScope;
            object_ = c;
            const std::uint32_t line = t_.nodes[drafts_[c].parent].keyLine;
            // The scene's own children fill positions from 0. With two of them, an object from
            // level 1 is refused and one from level 2 goes into slots[2]. The test sees only the
            // children met so far, so it depends on the scene's drafts coming before those of the
            // level files.
            if (level < fixed.size())
                fault(line, "position " + std::to_string(level) + " of per-level parent " + objectLabel(parent) +
                                " is taken by " + objectLabel(fixed[level]));
            else if (slots[level] != kNone)
                fault(line, "level " + std::to_string(level) + " places a second object under per-level parent " +
                                objectLabel(parent) + " (the first is " + objectLabel(slots[level]) + ")");
            else
                slots[level] = c;
        }
        scope_ = 0;
        object_ = kNone;
        // As many children as levels is allowed and leaves no position to fill. With more, the
        // parent gets no entry in childOrder. The list is resolved again only to find the line
        // that names this parent.
        if (fixed.size() > levelCount) {
            const Node& list = t_.nodes[levels_.perLevel];
            std::uint32_t line = list.keyLine;
            for (std::uint32_t i = levels_.perLevel + 1; i < list.num.kids.end; i = t_.skip(i))
                if (t_.nodes[i].kind == NodeKind::String && resolve(t_.str(t_.nodes[i]), 0) == parent)
                    line = t_.nodes[i].line;
            fault(line, "per-level parent " + objectLabel(parent) + " has " + std::to_string(fixed.size()) +
                            " children for " + std::to_string(levelCount) + " levels");
            continue;
        }
        // Each record is the parent, the number of children, then the children by position. For
        // parent 7 with four levels, own children 8 and 9, object 20 from level 2 and a filler 31
        // for level 3, it reads 7, 4, 8, 9, 20, 31.
        out_.childOrder.push_back(parent);
        out_.childOrder.push_back(levelCount);
        for (std::uint32_t c : fixed) out_.childOrder.push_back(c);
        for (auto level = static_cast<std::uint32_t>(fixed.size()); level < levelCount; ++level) {
            if (slots[level] == kNone) {
                // An empty object holds the place of a level that puts nothing here.
                ObjectDraft filler;
                // A blank draft goes in along with the plan entry to keep the two lists the same
                // length and their indexes matching.
                drafts_.push_back(filler);
                ObjectPlan plan;
                const std::string name = "Level" + std::to_string(level);
                // Nothing holds a view of the arena by now: the names only
                // grow the plan's strings.
                plan.name = {static_cast<std::uint32_t>(t_.arena.size()), static_cast<std::uint32_t>(name.size())};
                // Appended after the span was taken, since the span's offset is the arena's size
                // before the name is added.
                t_.arena += name;
                plan.parent = parent;
                out_.objects.push_back(plan);
                slots[level] = static_cast<std::uint32_t>(out_.objects.size() - 1);
            }
            out_.childOrder.push_back(slots[level]);
        }
    }
}

}  // namespace scenefile
}  // namespace engine
