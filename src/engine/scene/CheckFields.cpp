// Checking, part two: behaviour fields, their values, and event bindings.
//
//   checkFields    one behaviour's fields: its entry's, then what overrides write over them
//   checkField     one field: scalars, flat lists (sparse too), events (nested: CheckValues.cpp)
//   checkBinding   one {target, type, op, arg}
//   checkPicks     integer arguments that pick an entry of the target's list
//   report         the faults, each file's in line order, as FILE:LINE lines
#include <algorithm>
#include <memory>
#include <optional>

#include "engine/scene/Checker.h"
#include "platform/Log.h"

namespace engine {
namespace scenefile {

// Gathers which source writes which field, checks each winning value with its patches applied,
// then looks at lists nobody wrote. Faults do not stop it, so one pass reports as many as it can.
// scope_ is switched along the way so that a fault names the source the text stands in, and path_
// holds the place shown in messages.
void Checker::checkFields(std::uint32_t component) {
    const ComponentDraft& cd = componentDrafts_[component];
    const TypeInfo* type = out_.components[component].type;
    object_ = out_.components[component].object;
    path_ = type->name;
    if (cd.index >= 0) appendIndex(path_, static_cast<std::size_t>(cd.index));
    const auto writesBefore = static_cast<std::uint32_t>(out_.writes.size());

    // The fields written, each by the last source that writes it: the entry,
    // then each override in turn. An override may also replace one value
    // inside a field by its path. Faults in a source are reported there.
    winners_.clear();
    // Kept apart from winners_ because a path can only be resolved once it is known which source
    // wrote the whole field.
    pathOverrides_.clear();
    std::uint32_t sourceIndex = 0;
    // Reads the members of one source. The entry goes first with sourceIndex 0, then the overrides
    // in their linked order, so a higher index means a later word on the field.
    auto gather = [&](std::uint32_t fields, std::uint32_t scope) {
        scope_ = scope;
        std::vector<const FieldInfo*>& seen = seenFields_;
        seen.clear();
        const Node& object = t_.nodes[fields];
        const std::size_t pathsBefore = pathOverrides_.size();
        // Nodes lie in one flat array with children right after their parent, so skip() steps over
        // a member's whole subtree to reach the next member.
        for (std::uint32_t i = fields + 1; i < object.num.kids.end; i = t_.skip(i)) {
            const Node& m = t_.nodes[i];
            std::string_view name = t_.key(m);
            // Only overrides may use paths. With "waypoints[2].x" the name is "waypoints" and the
            // path kept is "[2].x"; in the entry itself the same key is looked up whole as a field
            // name.
            const std::size_t split = sourceIndex ? name.find_first_of(".[") : std::string_view::npos;
            if (split != std::string_view::npos) {
                const FieldInfo* field = type->field(name.substr(0, split));
                const bool twice = std::any_of(pathOverrides_.begin() + static_cast<std::ptrdiff_t>(pathsBefore),
                                               pathOverrides_.end(),
                                               [&](const PathOverride& p) { return t_.key(t_.nodes[p.node]) == name; });
                // Duplicates are sought only among paths from this same source, by their exact
                // text. Two different overrides may both replace the same value.
                if (!field || twice)
                    fault(m.keyLine, (field ? "duplicate field " : "unknown field ") + quoted(name));
                else
                    pathOverrides_.push_back({field, i, scope, sourceIndex, name.substr(split)});
                continue;
            }
            // A key names the same field each time it meets the same type.
            auto& cached = fieldByKey_[m.key];
            // Comparing the type as well matters: the same key under another behaviour type may be
            // another field or none, and then the slot is looked up afresh.
            if (cached.first != type) cached = {type, type->field(name)};
            const FieldInfo* field = cached.second;
            // `seen` covers one source only. Writing a field twice there is a fault, while writing
            // it again in a later override is how overriding works.
            if (!field || std::find(seen.begin(), seen.end(), field) != seen.end()) {
                fault(m.keyLine, (field ? "duplicate field " : "unknown field ") + quoted(name));
                continue;
            }
            seen.push_back(field);
            if (sourceIndex) {
                auto earlier = std::find_if(winners_.begin(), winners_.end(),
                                            [&](const Winner& w) { return w.field == field; });
                // The later source takes over the existing slot, so each field has one winner and
                // keeps the position of its first writer.
                if (earlier != winners_.end()) {
                    *earlier = {field, i, scope, sourceIndex};
                    continue;
                }
            }
            winners_.push_back({field, i, scope, sourceIndex});
        }
        ++sourceIndex;
    };
    gather(cd.fields, cd.scope);
    for (std::uint32_t x = cd.firstExtra; x != kNone; x = fieldSources_[x].next)
        gather(fieldSources_[x].fields, fieldSources_[x].scope);
    for (const Winner& w : winners_) {
        PathScope scope(path_);
        path_ += '.';
        path_ += w.field->name;
        // The values replaced inside it: by overrides after the one that wrote it whole.
        patches_.clear();
        for (const PathOverride& p : pathOverrides_) {
            // A path from a source before the winner was overwritten with the whole field and is
            // dropped: if override 1 sets "speeds[0]" and override 2 writes "speeds", only
            // override 2 counts. A path in the same source as the winner still applies on top of
            // it.
            if (p.field != w.field || p.source < w.source) continue;
            const std::uint32_t target = valueAt(w.node, p.path);
            // The path is resolved against the winner's own text, so it can replace what is
            // written there but cannot add a list entry or a member.
            if (target == kNone) {
                scope_ = p.scope;
                fault(t_.nodes[p.node].keyLine, quoted(t_.key(t_.nodes[p.node])) +
                                                    " names no value the template writes (override the field whole)");
                continue;
            }
            // The patches stay in force while checkField() runs on this one field; they are
            // cleared straight after it so they do not reach the next.
            patches_.push_back({target, p.node, p.scope});
        }
        scope_ = w.scope;
        checkField(component, *w.field, t_.nodes[w.node]);
        patches_.clear();
    }
    for (const PathOverride& p : pathOverrides_)
        if (std::none_of(winners_.begin(), winners_.end(), [&](const Winner& w) { return w.field == p.field; })) {
            scope_ = p.scope;
            fault(t_.nodes[p.node].keyLine,
                  quoted(t_.key(t_.nodes[p.node])) + " names no value the template writes (override the field whole)");
        }

    // A list the file leaves out keeps the code's default, which must do too.
    scope_ = cd.scope;
    // Built at most once and only if some unwritten list has a limit on its length, since the
    // default length can be read only from a real object. It belongs to this function and is
    // destroyed at its end, never placed in the scene.
    std::unique_ptr<Behaviour> probe;
    // Walks up the base types as well, since an inherited list has its limits too.
    for (const TypeInfo* t = type; t; t = t->base)
        for (const FieldInfo& f : t->fields) {
            if (f.kind != FieldKind::List || (f.minCount == 0 && f.maxCount == static_cast<std::size_t>(-1)) ||
                std::any_of(winners_.begin(), winners_.end(), [&](const Winner& w) { return w.field == &f; }))
                continue;
            if (!probe) probe.reset(type->create());
            PathScope scope(path_);
            path_ += '.';
            path_ += f.name;
            checkEntryCount(f, f.value->size(f.address(*probe)), t_.nodes[cd.fields].line, true);
        }
    path_.clear();
    // Marks the half-open range of writes this component added, from writesBefore up to the
    // current end. checkPicks() searches only that range to find the target's list.
    componentWrites_[component] = {writesBefore, static_cast<std::uint32_t>(out_.writes.size())};
}

// Follows a path such as "[2].x" one step at a time from a value node and returns the node it ends
// on, or kNone as soon as a step finds nothing. Each turn of the loop consumes one bracket or one
// dotted name.
std::uint32_t Checker::valueAt(std::uint32_t value, std::string_view path) const {
    while (!path.empty()) {
        const Node& n = t_.nodes[value];
        std::uint32_t next = kNone;
        if (path[0] == '[') {
            const std::size_t close = path.find(']');
            // An unclosed bracket and an empty "[]" both name nothing.
            if (close == std::string_view::npos || close == 1) return kNone;
            const std::string_view digits = path.substr(1, close - 1);
            std::size_t index = 0;
            for (char c : digits) {
                // The size test comes before the multiplication, so a long run of digits gives up
                // early and cannot overflow. "[12]" goes 0, 1, 12.
                if (c < '0' || c > '9' || index > 1'000'000) return kNone;
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            if (n.kind == NodeKind::Array) {
                std::uint32_t at = value + 1;
                // Entries have no direct index in the flat array: the loop starts at the first
                // child and skips `index` siblings. Running past the end leaves `next` at kNone.
                for (std::size_t k = 0; k < index && at < n.num.kids.end; ++k) at = t_.skip(at);
                if (at < n.num.kids.end) next = at;
            } else if (const std::uint32_t at = t_.member(value, kAt); at != kNone) {
                // A sparse list: the entry it writes at that index.
                for (std::uint32_t k = at + 1; k < t_.nodes[at].num.kids.end; k = t_.skip(k))
                    if (t_.key(t_.nodes[k]) == digits) next = k;
            }
            path.remove_prefix(close + 1);
        } else if (path[0] == '.') {
            path.remove_prefix(1);
            // The name ends at the next dot or bracket, or at the end of the path: for ".color[1]"
            // it is "color" and "[1]" is left for the next turn.
            const std::string_view name = path.substr(0, path.find_first_of(".["));
            if (n.kind == NodeKind::Object)
                for (std::uint32_t k = value + 1; k < n.num.kids.end; k = t_.skip(k))
                    if (t_.key(t_.nodes[k]) == name) next = k;
            path.remove_prefix(name.size());
        } else {
            return kNone;
        }
        if (next == kNone) return kNone;
        value = next;
    }
    return value;
}

// Both limits are inclusive. With a minimum of 2 and a maximum of 4, one entry gives "expected at
// least 2 entries, got 1". The fault is only recorded and the caller goes on, so faults in the
// entries themselves are reported too.
void Checker::checkEntryCount(const FieldInfo& field, std::size_t count, std::uint32_t line, bool byDefault) {
    if (count >= field.minCount && count <= field.maxCount) return;
    std::string want = field.minCount == field.maxCount ? "expected " + std::to_string(field.minCount)
                       : count < field.minCount         ? "expected at least " + std::to_string(field.minCount)
                                                        : "expected at most " + std::to_string(field.maxCount);
    want += field.minCount == 1 && field.maxCount != 1 ? " entry" : " entries";
    fault(line, want + ", got " + std::to_string(count) + (byDefault ? " (the field is not written)" : ""));
}

// Appends the value's items to out_.items and then a write that points at that run. The write is
// added only when the value passed; a failed value may leave items behind, but no write refers to
// them.
void Checker::checkField(std::uint32_t component, const FieldInfo& field, const Node& value) {
    scenefile::WritePlan write{&field, component, {static_cast<std::uint32_t>(out_.items.size()), 0}};
    if (isNested(field)) {
        const bool ok = nested(*field.value, &field, value, value.keyLine);
        // Its length is the first item of its run, sparse or not.
        if (field.kind == FieldKind::List && out_.items.size() > write.items.off)
            checkEntryCount(field, static_cast<std::size_t>(out_.items[write.items.off].integer), value.keyLine,
                            false);
        if (!ok) return;
        // Measured only now, because a nested value adds a varying number of items while it is
        // checked.
        write.items.len = static_cast<std::uint32_t>(out_.items.size()) - write.items.off;
        out_.writes.push_back(write);
        return;
    }
    switch (field.kind) {
        case FieldKind::Vec3: {
            scenefile::Item item;
            if (!vec3(value, value.keyLine, item.v)) return;
            out_.items.push_back(item);
            break;
        }
        case FieldKind::Event: {
            // For an event the span counts bindings and not items: checkBindings() fills it with a
            // range of out_.bindings, which is where Builder::writeBindings() reads it.
            if (!checkBindings(value, value.keyLine, write.items)) return;
            out_.writes.push_back(write);
            return;
        }
        case FieldKind::List: {
            // Written out, or sparsely: { "length": N, "at": { "I": value } }.
            std::vector<const Node*> sparseElements;
            // Both forms end up in one vector with a slot per entry. In the sparse form a null
            // pointer stands for an index the file leaves out, so a length of 3 with only "1"
            // written gives null, node, null.
            if (value.kind == NodeKind::Object) {
                if (!sparse(value, value.keyLine, sparseElements)) return;
            } else if (value.kind != NodeKind::Array) {
                fault(value.keyLine, std::string("expected an array, got ") + describe(value));
                return;
            } else {
                for (const Node& element : t_.kids(value)) sparseElements.push_back(&element);
            }
            checkEntryCount(field, sparseElements.size(), value.keyLine, false);
            if (sparseElements.empty()) return;  // a new behaviour's lists start empty
            bool ok = true;
            std::size_t i = 0;
            for (const Node* written : sparseElements) {
                PathScope scope(path_);
                appendIndex(path_, i++);
                std::optional<Patched> patched;
                // Made for this entry alone, so an override of a single entry is read in place of
                // the written one, and a fault in it can be reported against the override's
                // source.
                if (written) patched.emplace(*this, *written);
                const Node* element = written ? &**patched : nullptr;
                scenefile::Item item;
                Refusal why;
                // An entry the sparse list leaves out is the empty value.
                const std::uint32_t line = element ? element->line : value.keyLine;
                if (!element) {
                    item.hole = true;
                    // `carries` names a behaviour each object in the list must have, which an
                    // empty entry cannot satisfy.
                    if (field.carries && *field.carries) {
                        fault(line, "expected an object with a " + (*field.carries)->name + ", got an empty entry");
                        ok = false;
                    } else {
                        // The check stands before `&& ok` on purpose: with the operands swapped,
                        // the first bad entry would keep the later ones from being checked.
                        ok = inBounds(&field, field.element, item, line) && ok;
                    }
                } else if (field.element == FieldKind::Vec3) {
                    ok = vec3(*element, line, item.v) && ok;
                } else if (!scalar(*element, wantFor(field.element), field.refType, item, why)) {
                    refuse(line, why);
                    ok = false;
                } else if (field.carries && *field.carries) {
                    const TypeInfo& carried = **field.carries;
                    // Null passes scalar() as an object reference, so it has to be turned down
                    // here, before findComponent() is given an object that is not there.
                    if (item.object == kNone) {
                        fault(line, "expected an object with a " + carried.name + ", got null");
                        ok = false;
                    } else if (findComponent(item.object, &carried) == kNone) {
                        fault(line, objectLabel(item.object) + " has no " + carried.name);
                        ok = false;
                    }
                } else {
                    ok = inBounds(&field, field.element, item, line) && ok;
                }
                // Pushed for each entry, holes included, so item number k of the run is entry k of
                // the list. checkPicks() counts on that when it looks up a picked entry.
                out_.items.push_back(item);
            }
            if (!ok) return;
            break;
        }
        default: {
            scenefile::Item item;
            Refusal why;
            if (!scalar(value, wantFor(field.kind), field.refType, item, why)) {
                refuse(value.keyLine, why);
                return;
            }
            if (!inBounds(&field, field.kind, item, value.keyLine)) return;
            out_.items.push_back(item);
            break;
        }
    }
    write.items.len = static_cast<std::uint32_t>(out_.items.size()) - write.items.off;
    out_.writes.push_back(write);
}

// Checks each binding even after a bad one and tells success by whether the number of faults grew.
// `out` becomes the range of out_.bindings that was added, which has length 0 for an empty array.
bool Checker::checkBindings(const Node& value, std::uint32_t line, scenefile::Span& out) {
    if (value.kind != NodeKind::Array) {
        fault(line, std::string("expected an array of bindings, got ") + describe(value));
        return false;
    }
    const std::size_t faultsBefore = faults_.size();
    out.off = static_cast<std::uint32_t>(out_.bindings.size());
    std::size_t i = 0;
    for (const Node& written : t_.kids(value)) {
        PathScope scope(path_);
        appendIndex(path_, i++);
        Patched binding(*this, written);
        checkBinding(*binding);
    }
    out.len = static_cast<std::uint32_t>(out_.bindings.size()) - out.off;
    return faults_.size() == faultsBefore;
}

void Checker::checkBinding(const Node& binding) {
    if (binding.kind != NodeKind::Object) {
        fault(binding.line, std::string("expected a binding {target, type, op}, got ") + describe(binding));
        return;
    }
    // Indexed by key minus kTarget, which relies on the four format keys being numbered in a row
    // in this order.
    const Node* parts[4] = {};  // target, type, op, arg
    std::uint32_t partScopes[4] = {scope_, scope_, scope_, scope_};
    bool ok = true;
    for (const Node& m : t_.kids(binding)) {
        const bool known = m.key >= kTarget && m.key <= kArg;
        if (!known || parts[m.key - kTarget]) {
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
            ok = false;
        } else {
            // An override may replace one of them: its value, where it is written.
            Patched value(*this, m);
            parts[m.key - kTarget] = &*value;
            // Read while the patch is in force, because an override may supply only the "op" while
            // the other parts come from the template; each part remembers the source it came from.
            partScopes[m.key - kTarget] = scope_;
        }
    }
    const std::uint32_t bindingScope = scope_;
    // Each part is checked where it is written.
    auto in = [&](int part) { scope_ = partScopes[part]; };
    // Only the first three parts are required here. Whether "arg" may be missing depends on the
    // operation, which is not known yet.
    for (std::uint32_t k = 0; k < 3; ++k)
        if (!parts[k]) {
            fault(binding.line, "missing " + quoted(kFormatKeyText[kTarget + k]));
            ok = false;
        }
    if (!ok) return;
    const Node& target = *parts[0];
    const Node& typeName = *parts[1];
    const Node& opName = *parts[2];
    const Node* arg = parts[3];

    scenefile::BindingPlan plan;
    plan.line = binding.line;
    in(0);
    {
        scenefile::Item item;
        Refusal why;
        // Null is tested separately because scalar() takes it as an empty reference, and a binding
        // needs a real target. `why` is then still blank, which is why the message below falls
        // back to "null".
        if (target.kind == NodeKind::Null || !scalar(target, Want::ObjectRef, nullptr, item, why)) {
            if (why.silent) return;
            if (why.message.empty())
                fault(target.keyLine, "target: expected \"#id\", got " + (why.got.empty() ? "null" : why.got));
            else
                fault(target.keyLine, why.message);
            return;
        }
        plan.object = item.object;
    }
    in(1);
    if (typeName.kind != NodeKind::String) {
        fault(typeName.keyLine, std::string("type: expected a type name, got ") + describe(typeName));
        return;
    }
    const TypeInfo* type = lookupType(t_.str(typeName));
    if (!type) {
        fault(typeName.keyLine, "unknown behaviour type " + quoted(t_.str(typeName)));
        return;
    }
    // Operations of the object itself need no component. plan.component then stays kNone, and
    // Builder::handleOf() resolves the target to the object's own handle.
    if (type != sceneObjectType_) {
        plan.component = findComponent(plan.object, type);
        if (plan.component == kNone) {
            fault(typeName.keyLine, objectLabel(plan.object) + " has no " + type->name);
            return;
        }
    }
    in(2);
    if (opName.kind != NodeKind::String) {
        fault(opName.keyLine, std::string("op: expected an operation name, got ") + describe(opName));
        return;
    }
    plan.op = type->op(t_.str(opName));
    if (!plan.op) {
        fault(opName.keyLine, type->name + " has no operation " + quoted(t_.str(opName)));
        return;
    }

    const ArgKind kind = plan.op->arg;
    // A missing argument has no line of its own, so the fault points at the binding and at the
    // binding's source.
    const std::uint32_t argLine = arg ? arg->keyLine : binding.line;
    if (arg)
        in(3);
    else
        scope_ = bindingScope;
    if (kind == ArgKind::None) {
        // An explicit null is accepted for an operation without an argument and counts as none
        // given.
        if (arg && arg->kind != NodeKind::Null) {
            fault(argLine, plan.op->name + " takes no argument, got " + describe(*arg));
            return;
        }
    } else if (!arg) {
        fault(argLine, plan.op->name + " takes " + describe(kind) + ", but \"arg\" is missing");
        return;
    } else {
        // Both tables are indexed by the numeric value of ArgKind and must follow its order entry
        // by entry. Slot 0 is a filler, since ArgKind::None was handled above. Object and
        // behaviour references are looked for differently but are both stored as
        // Value::Kind::Object.
        static constexpr Want kWants[] = {Want::Bool,   Want::Bool,      Want::Int,         Want::Float,
                                          Want::String, Want::ObjectRef, Want::BehaviourRef};
        static constexpr Value::Kind kKinds[] = {Value::Kind::None,  Value::Kind::Bool,   Value::Kind::Int,
                                                 Value::Kind::Float, Value::Kind::String, Value::Kind::Object,
                                                 Value::Kind::Object};
        const auto k = static_cast<std::size_t>(kind);
        Refusal why;
        if (!scalar(*arg, kWants[k], plan.op->argType, plan.arg, why)) {
            if (why.silent) return;
            if (why.message.empty())
                fault(argLine, plan.op->name + " takes " + why.expected + ", got " + why.got);
            else
                fault(argLine, "arg: " + why.message);
            return;
        }
        plan.argKind = kKinds[k];
        // An argument that picks an entry of a list of the target's is
        // checked against that list once every field is.
        if (kind == ArgKind::Int && !plan.op->picksEntryOf.empty() && plan.component != kNone)
            picks_.push_back({static_cast<std::uint32_t>(out_.bindings.size()), scope_, argLine, where()});
    }
    // Must directly follow the pick recorded above: the pick stored the size of out_.bindings as
    // the index this binding is about to get.
    out_.bindings.push_back(plan);
}

// Must run after checkFields() has gone through all components, since a binding may target a
// behaviour whose fields are checked later than the binding itself.
void Checker::checkPicks() {
    for (const Pick& p : picks_) {
        const BindingPlan& b = out_.bindings[p.binding];
        const TypeInfo* type = out_.components[b.component].type;
        const FieldInfo* list = type->field(b.op->picksEntryOf);
        if (!list || list->kind != FieldKind::List) continue;  // a registration slip, not the scene's
        const int k = b.arg.integer;
        std::size_t count = 0;
        bool empty = false;
        // out_.writes holds the fields of all components together, and two behaviours of one type
        // share the same FieldInfo. Without the range, the list of another behaviour could be
        // found.
        const auto [first, end] = componentWrites_[b.component];
        auto written = std::find_if(out_.writes.begin() + first, out_.writes.begin() + end,
                                    [&](const WritePlan& w) { return w.field == list; });
        if (written != out_.writes.begin() + end) {
            if (isNested(*list)) {
                // A nested list keeps its length in the first item of its run; the run's own
                // length also counts the items inside the entries.
                count = static_cast<std::size_t>(out_.items[written->items.off].integer);
            } else {
                // A flat list has one item per entry, so the run's length is the count. For lists
                // of references the picked entry must also refer to something; the bounds on k are
                // tested first so the item lookup stays inside the run.
                count = written->items.len;
                const bool references = list->element == FieldKind::ObjectRef || list->element == FieldKind::BehaviourRef;
                empty = references && k >= 0 && static_cast<std::size_t>(k) < count &&
                        out_.items[written->items.off + static_cast<std::uint32_t>(k)].object == kNone;
            }
        } else {
            // With no write for the list, its length is whatever the code gives a new behaviour,
            // read from a temporary one.
            std::unique_ptr<Behaviour> probe(type->create());
            count = list->value->size(list->address(*probe));
        }
        const std::string target = objectLabel(out_.components[b.component].object);
        std::string what = b.op->name + " " + std::to_string(k) + ": ";
        // Entries count from 0, so with 3 entries 0 to 2 are valid and 3 is refused. A negative k
        // is caught before the cast, which would turn it into a huge number.
        if (k < 0 || static_cast<std::size_t>(k) >= count)
            what += type->name + "." + list->name + " of " + target + " has " + std::to_string(count) +
                    (count == 1 ? " entry" : " entries");
        else if (empty)
            what += type->name + "." + list->name + "[" + std::to_string(k) + "] of " + target + " is empty";
        else
            continue;
        // Scope, line and path were saved with the pick, because scope_ and path_ have moved on by
        // the time the lists are compared.
        faults_.push_back({p.scope, p.line, p.where + what});
    }
}

// Returns true when there was a fault, so true means the plan must not be built. Lines are
// appended to `errors`, and what the caller already had there stays.
bool Checker::report(std::vector<std::string>& errors) {
    if (faults_.empty()) return false;
    // The scene's faults first, then each file's in the order it was read;
    // within a file by line, then in the order its placements were met.
    std::stable_sort(faults_.begin(), faults_.end(), [&](const Fault& a, const Fault& b) {
        // Sorted by source and not by scope, because several scopes can share one file and their
        // faults should stand together in line order.
        const std::uint32_t sa = scopes_[a.scope].source, sb = scopes_[b.scope].source;
        return sa != sb ? sa < sb : a.line < b.line;
    });
    // Values echoed from the file may be secrets the log masks.
    for (const Fault& f : faults_) {
        std::string line = sources_[scopes_[f.scope].source].shown;
        if (f.line) {
            line += ':';
            line += std::to_string(f.line);
        }
        line += ": ";
        line += f.text;
        line += placement(f.scope);
        errors.push_back(Log::masked(line));
    }
    return true;
}
}  // namespace scenefile
}  // namespace engine
