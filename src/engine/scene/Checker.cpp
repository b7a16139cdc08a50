// Checking, part one: the run, ids, object entries and what overrides write
// over them, components, parents, and the scalar values every other check
// reads through.
//
//   run                          the order of the whole check
//   registerIds, resolve         scoped ids, and what a reference names
//   checkEntry, entryKey         each object entry, then its layers (an instance's keys, overrides)
//   checkComponents              the behaviours an entry attaches (or an override adds)
//   overrideComponents           fields an override writes over a template's behaviours
//   resolveParents, checkParentPlaces, findParentCycles
//   scalar, vec3                 single values and [x, y, z]
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/scene/Checker.h"

namespace engine {
namespace scenefile {

// Checks a whole scene: placed files are expanded into one list of drafts, then passes that build
// on each other fill the plans in out_ and collect messages in faults_. Entries write their own
// keys and behaviours first, then the layers of the placements around them; parents and behaviour
// fields follow, as they may refer to objects written later. An index means the same object in
// drafts_ and out_.objects, and the same behaviour in componentDrafts_ and out_.components. Each
// pass says what it is looking at through object_, scope_ and path_, which fault reads, so they
// must be set before it is called.
std::string Checker::objectLabel(std::uint32_t object) const {
    if (drafts_[object].label.len) return "object " + quoted(labelOf(object));
    std::string label = "objects";
    appendIndex(label, object);
    return label;
}

// Names the current object or, without one, label_, and then the path inside it, as in: object
// "door": position: . With none of them set the message starts bare, which checkEntry uses for an
// entry that has no id.
std::string Checker::where() const {
    std::string text;
    if (object_ != kNone)
        text = objectLabel(object_) + ": ";
    else if (!label_.empty())
        text = label_ + ": ";
    if (!path_.empty()) {
        text += path_;
        text += ": ";
    }
    return text;
}

// The text is put together now and stored with the current scope_, so changing object_, label_ or
// path_ afterwards does not touch faults already recorded.
void Checker::fault(std::uint32_t line, std::string_view what) {
    std::string text = where();
    text += what;
    faults_.push_back({scope_, line, std::move(text)});
}

// Turns a reason given by scalar into a fault. A silent one, which scalar gives for a reference to
// a poisoned id, still fails the value but adds no message.
void Checker::refuse(std::uint32_t line, const Refusal& why) {
    if (why.silent) return;
    if (why.message.empty())
        fault(line, "expected " + why.expected + ", got " + why.got);
    else
        fault(line, why.message);
}

std::string Checker::lineIn(std::uint32_t scope, std::uint32_t writtenScope, std::uint32_t line) const {
    if (scopes_[scope].source == scopes_[writtenScope].source) return "line " + std::to_string(line);
    return sources_[scopes_[writtenScope].source].shown + ":" + std::to_string(line);
}

std::string Checker::placement(std::uint32_t scope) const {
    std::string text;
    for (std::uint32_t s = scope; scopes_[s].outer != kNone; s = scopes_[s].outer) {
        text += text.empty() ? " (placed at " : " from ";
        // placedLine is kept on the inner scope but counts lines in the outer scope's source, so
        // the file name comes from one scope and the number from the other.
        text += sources_[scopes_[scopes_[s].outer].source].shown;
        text += ':';
        text += std::to_string(scopes_[s].placedLine);
    }
    if (!text.empty()) text += ')';
    return text;
}

// Misses are kept too, as null, so an unknown name asks the registry only once.
const TypeInfo* Checker::lookupType(std::string_view name) {
    auto [it, fresh] = types_.try_emplace(name, nullptr);
    if (fresh) it->second = typeRegistry().find(name);
    return it->second;
}

// typeLooked_ tells a name found to be unknown from one not looked up yet, as both have null in
// typeByKey_. Usable only after run has sized the two tables to the number of keys.
const TypeInfo* Checker::typeForKey(std::uint32_t key) {
    if (!typeLooked_[key]) {
        typeLooked_[key] = true;
        typeByKey_[key] = lookupType(t_.keys.text(key));
    }
    return typeByKey_[key];
}

// The order follows from what each pass reads. Ids must be registered before a parent or reference
// is resolved, and the entries must have their behaviours before checkFields runs, since a field
// may refer to a behaviour on an object written later.
void Checker::run() {
    sceneObjectType_ = typeRegistry().find("SceneObject");
    // The scene takes index 0 in both sources_ and scopes_. Later passes rely on this: resolve and
    // checkParentPlaces treat scope 0 as the scene's own.
    sources_.push_back({out_.fileName});
    sourceByName_.emplace(out_.fileName, 0);
    scopes_.emplace_back();
    chain_.push_back(0);

    // Every file the scene places is read first, into one list of objects.
    const std::uint32_t levels = checkTopLevel();
    if (sources_[0].objects != kNone) expandEntries(sources_[0].objects, 0, 0);
    if (levels != kNone) expandLevels(levels);
    scopes_[0].end = static_cast<std::uint32_t>(drafts_.size());
    scope_ = 0;
    label_.clear();
    path_.clear();

    // No more keys from here on: a key's type and field are looked up once.
    typeByKey_.assign(t_.keys.size(), nullptr);
    typeLooked_.assign(t_.keys.size(), false);
    fieldByKey_.assign(t_.keys.size(), {nullptr, nullptr});
    // Sized once, before the loop, so that plans line up with drafts_ and checkEntry can hold a
    // reference into the list while it works.
    out_.objects.resize(drafts_.size());
    registerIds();
    for (std::uint32_t i = 0; i < drafts_.size(); ++i) checkEntry(i);
    object_ = kNone;
    // Parents are stored before their places are checked and cycles are sought, as both of those
    // passes read them from out_.objects.
    resolveParents();
    if (levels_.node != kNone) placePerLevel();
    checkParentPlaces();
    findParentCycles();
    // Behaviours are attached while entries are checked, so their number is not known any sooner.
    componentWrites_.resize(out_.components.size());
    for (std::uint32_t c = 0; c < out_.components.size(); ++c) checkFields(c);
    checkPicks();
    object_ = kNone;
}

// A draft can file two ids, hence room for twice their number. insert gives back the earlier
// holder of an id, or kNone if it was free, so the first object keeps a disputed id and the later
// one gets the fault.
void Checker::registerIds() {
    ids_.reserve(drafts_.size() * 2 + poisoned_.size());
    // Poisoned ids go in first, so that an object filed under one of them meets kPoisoned and is
    // passed over without a duplicate fault.
    for (Span p : poisoned_) ids_.insert(idText(p), kPoisoned);
    auto file = [&](std::string_view id, std::uint32_t index, std::uint32_t scope, std::uint32_t line) {
        const std::uint32_t first = ids_.insert(id, index);
        if (first == kNone || first == kPoisoned) return;
        scope_ = scope;
        object_ = index;
        const ObjectDraft& f = drafts_[first];
        // The earlier object may hold the id as its own or as its instance's label, and these were
        // written in different places. This decides which line the message points to.
        const bool own = f.hasId && idText(f.fullId) == id;
        fault(line, "duplicate id (first at " +
                        (own ? lineIn(scope, f.scope, t_.nodes[f.entry].line)
                             : lineIn(scope, f.labelScope, f.labelLine)) +
                        ")");
    };
    for (std::uint32_t i = 0; i < drafts_.size(); ++i) {
        const ObjectDraft& d = drafts_[i];
        // A template's root answers to its instance's id and, inside the
        // template, to its own.
        if (d.isRoot && d.label.len) file(idText(d.label), i, d.labelScope, d.labelKeyLine);
        if (d.hasId) file(idText(d.fullId), i, d.scope, t_.nodes[t_.member(d.entry, kId)].keyLine);
    }
    object_ = kNone;
    scope_ = 0;
}

// Searches from the given scope outwards for one that knows the first part of the reference; a
// leading '/' goes straight to the ids without a prefix. In a scope with prefix "house/",
// "door/knob" looks for "house/door" and, if that exists, answers with whatever "house/door/knob"
// finds. The result is an object index, kNone or kPoisoned, and a caller must test for both of the
// last two.
std::uint32_t Checker::resolve(std::string_view ref, std::uint32_t scope) {
    if (ref.starts_with('/')) {
        ref.remove_prefix(1);
        scope = 0;
        const std::string_view first = ref.substr(0, ref.find('/'));
        const std::uint32_t head = ids_.find(first);
        // The first part is looked up by itself so that a reference into something poisoned, such
        // as "/bad/child", comes back as poisoned and not as unknown.
        if (head == kPoisoned) return kPoisoned;
        return head == kNone ? kNone : ids_.find(ref);
    }
    const std::string_view first = ref.substr(0, ref.find('/'));
    for (std::uint32_t s = scope; s != kNone; s = scopes_[s].outer) {
        const std::string_view prefix = idText(scopes_[s].prefix);
        if (prefix.empty()) {
            const std::uint32_t head = ids_.find(first);
            if (head == kPoisoned) return kPoisoned;
            // Finding the first part ends the search even if the rest is not found, so an inner
            // object hides outer ones of the same id.
            if (head != kNone) return first.size() == ref.size() ? head : ids_.find(ref);
            continue;
        }
        // scratch_ is written over on each step, so ref must not point into it.
        scratch_.assign(prefix);
        scratch_ += first;
        const std::uint32_t head = ids_.find(scratch_);
        if (head == kPoisoned) return kPoisoned;
        if (head == kNone) continue;
        if (first.size() == ref.size()) return head;
        scratch_.assign(prefix);
        scratch_ += ref;
        return ids_.find(scratch_);
    }
    return kNone;
}

namespace {
// The entry keys, as bits by key number.
constexpr std::uint32_t bit(std::uint32_t key) { return 1u << key; }
// kOverrides and kAddComponents are left out on purpose of the check in checkEntry, which then
// reports them as unknown and adds that they need a "template".
constexpr std::uint32_t kEntryKeys = bit(kName) | bit(kId) | bit(kTag) | bit(kLayer) | bit(kActive) |
                                     bit(kSurviveLoads) | bit(kParent) | bit(kPosition) | bit(kRotation) |
                                     bit(kScale) | bit(kComponents);
// What an instance entry sets on its template's root.
constexpr std::uint32_t kInstanceKeys = bit(kName) | bit(kActive) | bit(kPosition) | bit(kRotation) | bit(kScale);
// What an override sets on an object inside a template.
constexpr std::uint32_t kOverrideKeys = bit(kName) | bit(kTag) | bit(kLayer) | bit(kActive) | bit(kSurviveLoads) |
                                        bit(kPosition) | bit(kRotation) | bit(kScale) | bit(kComponents) |
                                        bit(kAddComponents);
}  // namespace

// Fills one plan from the object's own entry, then writes the layers over it, mostly through the
// same entryKey. Behaviours are appended to out_.components all the while, so the object's run is
// unbroken from firstComponent on. Its count is taken last, because a layer may still add some.
void Checker::checkEntry(std::uint32_t index) {
    ObjectDraft& d = drafts_[index];
    ObjectPlan& plan = out_.objects[index];
    d.firstComponent = static_cast<std::uint32_t>(out_.components.size());
    object_ = index;
    scope_ = d.scope;
    path_.clear();
    const Node& entry = t_.nodes[d.entry];
    if (entry.kind != NodeKind::Object) {
        fault(entry.line, std::string("expected an object, got ") + describe(entry));
        return;
    }

    // The id first: every other message names the object by it.
    const std::uint32_t idAt = t_.member(d.entry, kId);
    // Without an id, the message is given with neither object nor label in front. Both are put
    // back afterwards, since the remaining keys of the entry are still checked.
    if (idAt == kNone) {
        object_ = kNone;
        const std::string keep = std::move(label_);
        label_.clear();
        fault(entry.line, "object without an \"id\"");
        label_ = keep;
        object_ = index;
    } else {
        const Node& id = t_.nodes[idAt];
        if (id.kind != NodeKind::String) {
            fault(id.keyLine, std::string("id: expected a string, got ") + describe(id));
        } else if (id.span.len == 0) {
            fault(id.keyLine, "id: must not be empty");
        } else {
            // The id serves as the name until a name key, in the entry or in a layer, replaces it.
            plan.id = plan.name = id.span;
            if (!d.hasId) fault(id.keyLine, "id: must not hold '/' (it parts the ids of placed templates)");
        }
    }

    std::uint32_t seen = 0;  // bits by key number
    // Nodes lie in one flat array with children after their parent, so skip steps over a key's
    // whole subtree to reach the next key.
    for (std::uint32_t i = d.entry + 1; i < entry.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        // The range test must come first: bit() shifts by the key's number, which is undefined
        // from 32 on, and the keys of a scene can number far more. The duplicate test below leans
        // on the same short circuit.
        const bool known = m.key < kFormatKeys && (kEntryKeys & bit(m.key));
        if (!known || (seen & bit(m.key))) {
            std::string why = (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m));
            if (m.key == kOverrides || m.key == kAddComponents) why += " (only an entry with a \"template\" has it)";
            fault(m.keyLine, why);
            continue;
        }
        seen |= bit(m.key);
        entryKey(m, plan, kEntryKeys);
    }

    // What placements write over it, innermost first, so the outermost wins.
    for (std::uint32_t l = d.firstLayer; l != kNone; l = layers_[l].next) {
        const Layer layer = layers_[l];
        // A layer's faults and references belong to the scope that wrote it, not to the object's
        // own. scope_ goes back to the object's once the layers are done.
        scope_ = layer.scope;
        const Node& over = t_.nodes[layer.node];
        const std::uint32_t allowed = layer.instance ? kInstanceKeys : kOverrideKeys;
        std::uint32_t given = 0;
        for (std::uint32_t i = layer.node + 1; i < over.num.kids.end; i = t_.skip(i)) {
            const Node& m = t_.nodes[i];
            const bool known = m.key < kFormatKeys && (allowed & bit(m.key));
            if (layer.instance) {
                if (known) entryKey(m, plan, allowed);  // the rest was checked with the instance entry
                continue;
            }
            // The path says "override" only while the key itself is judged. It is cleared before
            // the value is read, as entryKey and overrideComponents set a path of their own.
            PathScope at(path_);
            path_ = "override";
            if (!known || (given & bit(m.key))) {
                std::string why = (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m));
                if (m.key == kParent || m.key == kId) why += " (an override changes an object, not its place)";
                fault(m.keyLine, why);
                continue;
            }
            given |= bit(m.key);
            path_.clear();
            if (m.key == kComponents)
                overrideComponents(m);
            else
                entryKey(m, plan, allowed);
        }
    }
    scope_ = d.scope;
    d.componentCount = static_cast<std::uint32_t>(out_.components.size()) - d.firstComponent;
}

// False means only that the key is not in allowed. A bad value is reported and still gives true,
// with that part of the plan left as it was, so a faulty override does not wipe out the value
// beneath it.
bool Checker::entryKey(const Node& m, ObjectPlan& plan, std::uint32_t allowed) {
    if (m.key >= kFormatKeys || !(allowed & bit(m.key))) return false;
    PathScope scope(path_);
    path_ = t_.key(m);
    auto wrong = [&](const char* expected) {
        fault(m.keyLine, std::string("expected ") + expected + ", got " + describe(m));
    };
    Item item;
    Refusal why;
    switch (m.key) {
        case kName:
        case kTag:
            if (m.kind != NodeKind::String) {
                wrong("a string");
            } else if (m.key == kName) {
                plan.name = m.span;
            } else {
                plan.tag = m.span;
                plan.hasTag = true;
            }
            break;
        case kLayer:
            // Layers name bits of a 32-bit mask.
            if (!scalar(m, Want::Int, nullptr, item, why)) {
                refuse(m.keyLine, why);
            } else if (item.integer < 0 || item.integer > 31) {
                // 0 and 31 are the ends that pass; 32 would name a bit the mask does not have.
                fault(m.keyLine, "expected a layer from 0 to 31, got " + std::to_string(item.integer));
            } else {
                plan.layer = item.integer;
                plan.hasLayer = true;
            }
            break;
        case kActive:
        case kSurviveLoads:
            if (m.kind != NodeKind::Bool)
                wrong("a bool");
            else
                (m.key == kActive ? plan.active : plan.surviveLoads) = m.flag;
            break;
        case kParent:
            // Resolved with the others once every id is known.
            if (m.kind != NodeKind::String && m.kind != NodeKind::Null) wrong("the id of another object, or null");
            break;
        case kPosition:
        case kRotation:
        case kScale: {
            // vec3 has reported its faults already and may have filled only part of item.v, so the
            // plan is not touched.
            if (!vec3(m, m.keyLine, item.v)) break;
            Vec3 value{item.v[0], item.v[1], item.v[2]};
            if (m.key == kPosition) {
                plan.position = value;
                plan.hasPosition = true;
            } else if (m.key == kRotation) {
                plan.rotation = Quat::euler(value);
                plan.hasRotation = true;
            } else {
                plan.scale = value;
                plan.hasScale = true;
            }
            break;
        }
        case kComponents:
        case kAddComponents:
            if (m.kind != NodeKind::Object) {
                wrong("an object of behaviours");
            } else {
                // checkComponents starts the path with the behaviour's name, so the key's own name
                // is dropped here.
                path_.clear();
                checkComponents(m, m.key == kAddComponents);
            }
            break;
        default:
            break;  // the id, read first
    }
    return true;
}

// Appends one behaviour for each object of fields: one for {}, two for [{}, {}], none for an empty
// array. Only the type and the outer shape are judged; the fields wait for checkFields. components
// must be the node inside t_.nodes and not a copy, as its index is worked out from its address.
void Checker::checkComponents(const Node& components, bool adding) {
    // The vector keeps its storage between calls, so it must be cleared for the duplicate test to
    // see only the types met under this key.
    std::vector<const TypeInfo*>& seen = seenTypes_;
    seen.clear();
    const ObjectDraft& d = drafts_[object_];
    const auto index = static_cast<std::uint32_t>(&components - t_.nodes.data());
    for (std::uint32_t i = index + 1; i < components.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        std::string_view name = t_.key(m);
        const TypeInfo* type = typeForKey(m.key);
        if (!type) {
            fault(m.keyLine, "unknown behaviour type " + quoted(name));
            continue;
        }
        if (!type->create) {
            fault(m.keyLine, "type " + quoted(name) + " cannot be created as a behaviour");
            continue;
        }
        if (std::find(seen.begin(), seen.end(), type) != seen.end()) {
            fault(m.keyLine, "duplicate behaviour " + quoted(name) + " (use an array for several)");
            continue;
        }
        if (adding) {
            bool has = false;
            // The object's run still reaches the end of out_.components, so this sees the
            // behaviours of the entry and of earlier layers alike. Only the exact type counts, not
            // a base or derived one.
            for (std::uint32_t c = d.firstComponent; c < out_.components.size(); ++c) has |= out_.components[c].type == type;
            if (has) {
                fault(m.keyLine, "addComponents: the object has a " + std::string(name) +
                                     " already (override its fields under \"components\")");
                continue;
            }
        }
        seen.push_back(type);
        PathScope scope(path_);
        path_ = name;
        if (m.kind == NodeKind::Object) {
            out_.components.push_back({type, object_});
            // Pushed in step with out_.components, because both lists are read with the same
            // index. -1 marks a behaviour written without an array; otherwise the last value is
            // its position there.
            componentDrafts_.push_back({i, scope_, -1});
        } else if (m.kind == NodeKind::Array) {
            std::int32_t n = 0;
            // n counts refused elements as well, so in [{}, 5, {}] the second behaviour keeps
            // position 2, as written.
            for (std::uint32_t k = i + 1; k < m.num.kids.end; k = t_.skip(k), ++n) {
                const Node& one = t_.nodes[k];
                if (one.kind == NodeKind::Object) {
                    out_.components.push_back({type, object_});
                    componentDrafts_.push_back({k, scope_, n});
                } else {
                    PathScope element(path_);
                    appendIndex(path_, static_cast<std::size_t>(n));
                    fault(one.line, std::string("expected an object of fields, got ") + describe(one));
                }
            }
        } else {
            fault(m.keyLine, std::string("expected an object of fields (or an array of them), got ") + describe(m));
        }
    }
}

// Attaches nothing and checks no fields: it links each object of fields to the behaviour it
// overrides. In an array, element n goes with the object's behaviour n of exactly that type, and
// behaviours past the array's end are left alone.
void Checker::overrideComponents(const Node& components) {
    PathScope at(path_);
    if (components.kind != NodeKind::Object) {
        path_ = "override.components";
        fault(components.keyLine, std::string("expected an object of behaviours, got ") + describe(components));
        return;
    }
    std::vector<const TypeInfo*> seen;
    const ObjectDraft& d = drafts_[object_];
    const auto index = static_cast<std::uint32_t>(&components - t_.nodes.data());
    for (std::uint32_t i = index + 1; i < components.num.kids.end; i = t_.skip(i)) {
        const Node& m = t_.nodes[i];
        const std::string_view name = t_.key(m);
        path_ = "override.components";
        const TypeInfo* type = typeForKey(m.key);
        if (!type) {
            fault(m.keyLine, "unknown behaviour type " + quoted(name));
            continue;
        }
        if (std::find(seen.begin(), seen.end(), type) != seen.end()) {
            fault(m.keyLine, "duplicate behaviour " + quoted(name));
            continue;
        }
        seen.push_back(type);
        // The object's behaviours of exactly that type, in order.
        std::vector<std::uint32_t> own;
        for (std::uint32_t c = d.firstComponent; c < out_.components.size(); ++c)
            if (out_.components[c].type == type) own.push_back(c);
        if (own.empty()) {
            fault(m.keyLine, "the object has no " + std::string(name) + " to override (add it under \"addComponents\")");
            continue;
        }
        auto add = [&](std::uint32_t component, std::uint32_t fields) {
            // New fields go at the end of the behaviour's list, so sources stay in the order of
            // the layers, innermost first. scope_ is stored with them because it is the override's
            // scope here, not the object's.
            ComponentDraft& cd = componentDrafts_[component];
            appendLinked(fieldSources_, cd.firstExtra, cd.lastExtra, FieldSource{fields, scope_, kNone});
        };
        path_ = "override.components." + std::string(name);
        if (m.kind == NodeKind::Object) {
            // A single object does not say which of several behaviours it means, so it is refused
            // rather than given to the first.
            if (own.size() > 1) {
                fault(m.keyLine, "the object has " + std::to_string(own.size()) + " " + std::string(name) +
                                     " behaviours: override them with an array");
                continue;
            }
            add(own.front(), i);
        } else if (m.kind == NodeKind::Array) {
            std::size_t n = 0;
            for (std::uint32_t k = i + 1; k < m.num.kids.end; k = t_.skip(k), ++n) {
                const Node& one = t_.nodes[k];
                if (n >= own.size()) {
                    fault(one.line, "the object has only " + std::to_string(own.size()) + " " + std::string(name) +
                                        (own.size() == 1 ? " behaviour" : " behaviours"));
                    // Further elements would have no behaviour to go with either, so one fault
                    // covers them all.
                    break;
                }
                if (one.kind == NodeKind::Object)
                    add(own[n], k);
                else
                    fault(one.line, std::string("expected an object of fields, got ") + describe(one));
            }
        } else {
            fault(m.keyLine, std::string("expected an object of fields (or an array of them), got ") + describe(m));
        }
    }
}

// Needs the ids from registerIds, since a parent may be written after its child. An unknown parent
// is reported and leaves kNone, which the later passes read as no parent; a poisoned one is
// skipped without a fault.
void Checker::resolveParents() {
    for (std::uint32_t i = 0; i < drafts_.size(); ++i) {
        const ObjectDraft& d = drafts_[i];
        if (d.parent == kNone) continue;
        object_ = i;
        scope_ = d.parentScope;
        const Node& p = t_.nodes[d.parent];
        // parentScope is kept apart from the draft's own scope, so the lookup and the fault must
        // both use it.
        const std::uint32_t at = resolve(t_.str(p), d.parentScope);
        if (at == kPoisoned) continue;
        out_.objects[i].parent = at;
        if (at == kNone) fault(p.keyLine, "unknown parent id " + quoted(t_.str(p)));
    }
    object_ = kNone;
    scope_ = 0;
}

// A template's objects hang under its own root; a level file's under its
// root or under one of the scene's per-level parents.
void Checker::checkParentPlaces() {
    for (std::uint32_t i = 0; i < drafts_.size(); ++i) {
        const ObjectDraft& d = drafts_[i];
        // An object whose parent was named in the scene itself, scope 0, may hang anywhere, so
        // only placed files are held to the rule.
        if (d.parent == kNone || d.parentScope == 0) continue;
        const std::uint32_t p = out_.objects[i].parent;
        if (p == kNone) continue;
        const Scope& s = scopes_[d.parentScope];
        // A scope's objects are a half-open run: with first 4 and end 9, parents 4 to 8 are inside
        // and 9 is not.
        if (p >= s.first && p < s.end) continue;
        const bool perLevel = std::find(levels_.perLevelParents.begin(), levels_.perLevelParents.end(), p) !=
                              levels_.perLevelParents.end();
        if (s.levelFile && perLevel) continue;
        object_ = i;
        scope_ = d.parentScope;
        fault(t_.nodes[d.parent].keyLine,
              s.levelFile ? "parent " + objectLabel(p) +
                                " is outside the level: a level file's objects hang under its root or under a "
                                "per-level parent"
                          : "parent " + objectLabel(p) + " is outside the template: its objects hang under its root");
    }
    object_ = kNone;
    scope_ = 0;
}

// Follows parents from each object until a root or an object met before. An object joins a chain
// only once, so the work grows with the number of objects and not with the depth of the tree.
void Checker::findParentCycles() {
    const auto n = static_cast<std::uint32_t>(out_.objects.size());
    // Each chain is walked once: 1 = on the chain being walked, 2 = known to end at a root.
    std::vector<std::uint8_t> state(n, 0);
    std::vector<std::uint32_t> chain;
    for (std::uint32_t start = 0; start < n; ++start) {
        chain.clear();
        std::uint32_t at = start;
        while (at != kNone && state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            at = out_.objects[at].parent;
        }
        // Ending on a 1 means the chain ran into itself. Ending on a 2 means it joined a chain
        // finished earlier, whose cycle, if it had one, has been reported.
        if (at != kNone && state[at] == 1) {
            // Reported once, on the member of the cycle written first.
            std::uint32_t first = *std::min_element(std::find(chain.begin(), chain.end(), at), chain.end());
            std::string cycle;
            for (std::uint32_t k = first;;) {
                appendEscaped(cycle, labelOf(k));
                cycle += " -> ";
                k = out_.objects[k].parent;
                if (k == first) break;
            }
            appendEscaped(cycle, labelOf(first));
            object_ = first;
            const ObjectDraft& d = drafts_[first];
            scope_ = d.parentScope;
            // A level root hangs from the level list's "parent".
            const std::uint32_t line = d.parent != kNone ? t_.nodes[d.parent].keyLine
                                       : levels_.parent != kNone ? t_.nodes[levels_.parent].keyLine
                                                                 : 0;
            fault(line, "parent cycle " + cycle);
        }
        // Members of a cycle get 2 as well, so a later chain that reaches them stops without a
        // second report.
        for (std::uint32_t k : chain) state[k] = 2;
    }
    object_ = kNone;
    scope_ = 0;
}

// isA lets a behaviour of a derived type answer for its base, and the first match in order wins.
// It reads componentCount, which checkEntry sets at its very end, so the object's entry must have
// been checked before.
std::uint32_t Checker::findComponent(std::uint32_t object, const TypeInfo* type) const {
    const ObjectDraft& d = drafts_[object];
    for (std::uint32_t c = d.firstComponent; c < d.firstComponent + d.componentCount; ++c)
        if (out_.components[c].type->isA(type)) return c;
    return kNone;
}

// Reads one value into the member of out that suits want. On false the reason is in why and
// nothing has been reported yet: the caller passes it to refuse or words its own fault, and must
// not use out.
bool Checker::scalar(const Node& n, Want want, const TypeInfo* const* refType, Item& out, Refusal& why) {
    auto wrongForm = [&](const char* expected, std::string got) {
        why.expected = expected;
        why.got = std::move(got);
        return false;
    };
    switch (want) {
        case Want::Bool:
            if (n.kind != NodeKind::Bool) return wrongForm("a bool", describe(n));
            out.flag = n.flag;
            return true;
        case Want::Int: {
            // The limits are held in 64 bits so that the comparison comes before any narrowing:
            // 2147483647 passes, and 2147483648 is refused as no 32-bit integer.
            constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
            if (n.kind == NodeKind::Int && n.num.i >= lo && n.num.i <= hi) {
                out.integer = static_cast<int>(n.num.i);
                return true;
            }
            if (n.kind == NodeKind::UInt && n.num.u <= static_cast<std::uint64_t>(hi)) {
                out.integer = static_cast<int>(n.num.u);
                return true;
            }
            if (n.kind == NodeKind::Int) return wrongForm("a 32-bit integer", std::to_string(n.num.i));
            if (n.kind == NodeKind::UInt) return wrongForm("a 32-bit integer", std::to_string(n.num.u));
            // A float is refused whatever its value, even a whole one; nothing is rounded to fit.
            if (n.kind == NodeKind::Float) return wrongForm("an integer", std::string(t_.str(n)));
            return wrongForm("an integer", describe(n));
        }
        case Want::Float: {
            double d = n.kind == NodeKind::Int    ? static_cast<double>(n.num.i)
                       : n.kind == NodeKind::UInt ? static_cast<double>(n.num.u)
                                                  : n.num.d;
            if (!isNumber(n)) return wrongForm("a number", describe(n));
            // Written as a negated <= so that a NaN, which fails any such comparison, is refused
            // along with numbers too large for a float, such as 1e39.
            if (!(std::fabs(d) <= FLT_MAX))
                return wrongForm("a number in float range",
                                 n.kind == NodeKind::Float ? std::string(t_.str(n)) : std::to_string(d));
            out.v[0] = static_cast<float>(d);
            return true;
        }
        case Want::String:
            if (n.kind != NodeKind::String) return wrongForm("a string", describe(n));
            out.str = n.span;
            return true;
        case Want::ObjectRef:
        case Want::BehaviourRef: {
            // out is left untouched here, so the caller must pass an Item that starts out as no
            // reference.
            if (n.kind == NodeKind::Null) return true;  // the empty reference
            if (n.kind != NodeKind::String) return wrongForm("\"#id\" or null", describe(n));
            std::string_view s = t_.str(n);
            if (!s.starts_with('#')) return wrongForm("\"#id\" or null", quoted(s) + " (a reference starts with '#')");
            s.remove_prefix(1);
            out.object = resolve(s, scope_);
            // kPoisoned is a marker and must not leave as an object index, so it becomes kNone,
            // and silent keeps refuse from adding a message.
            if (out.object == kPoisoned) {
                out.object = kNone;
                why.silent = true;
                return false;
            }
            if (out.object == kNone) {
                why.message = "reference to unknown id " + quoted(s);
                return false;
            }
            if (want == Want::ObjectRef) return true;
            // refType points at a slot that holds the type. A missing slot and an empty one are
            // treated alike, as a type that is not registered.
            const TypeInfo* type = refType ? *refType : nullptr;
            if (!type) {
                why.message = "the referenced behaviour type is not registered";
                return false;
            }
            out.component = findComponent(out.object, type);
            if (out.component == kNone) {
                why.message = objectLabel(out.object) + " has no " + type->name;
                return false;
            }
            return true;
        }
    }
    return false;
}

// Unlike scalar, this reports its own faults. It goes on after a bad element so that the others
// are checked too, and out receives only the good ones, so it may be partly written on false.
bool Checker::vec3(const Node& n, std::uint32_t line, float out[3]) {
    if (n.kind != NodeKind::Array) {
        fault(line, std::string("expected [x, y, z], got ") + describe(n));
        return false;
    }
    auto xyz = t_.kids(n);
    if (xyz.size() != 3) {
        fault(line, "expected [x, y, z], got " + std::to_string(xyz.size()) + " values");
        return false;
    }
    bool ok = true;
    std::size_t i = 0;
    for (const Node& written : xyz) {
        // An override may replace a single element, so the value and the line shown in a fault
        // both come from the patched node, not from the one written in the array.
        Patched element(*this, written);
        const Node& c = *element;
        Item item;
        Refusal why;
        if (scalar(c, Want::Float, nullptr, item, why)) {
            out[i] = item.v[0];
        } else {
            PathScope scope(path_);
            appendIndex(path_, i);
            refuse(c.line, why);
            ok = false;
        }
        ++i;
    }
    return ok;
}

}  // namespace scenefile
}  // namespace engine
