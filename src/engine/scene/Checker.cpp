// Checking, part one: the top level, object entries, components, parents, and
// the scalar values every other check reads through.
//
//   checkTopLevel, checkEntry   the file and each object entry
//   checkComponents             the behaviours an entry attaches
//   resolveParents              parent ids and cycles, one walk per chain
//   scalar, vec3                single values and [x, y, z]
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/scene/Checker.h"

namespace engine {
namespace scenefile {

std::string Checker::objectLabel(std::uint32_t object) const {
    if (drafts_[object].hasId) return "object " + quoted(t_.text(out_.objects[object].id));
    std::string label = "objects";
    appendIndex(label, object);
    return label;
}

void Checker::fault(std::uint32_t line, std::string_view what) {
    std::string text;
    if (object_ != kNone) text = objectLabel(object_) + ": ";
    if (!path_.empty()) {
        text += path_;
        text += ": ";
    }
    text += what;
    faults_.push_back({line, std::move(text)});
}

void Checker::refuse(std::uint32_t line, const Refusal& why) {
    if (why.message.empty())
        fault(line, "expected " + why.expected + ", got " + why.got);
    else
        fault(line, why.message);
}

const TypeInfo* Checker::lookupType(std::string_view name) {
    auto [it, fresh] = types_.try_emplace(name, nullptr);
    if (fresh) it->second = typeRegistry().find(name);
    return it->second;
}

const TypeInfo* Checker::typeForKey(std::uint32_t key) {
    if (!typeLooked_[key]) {
        typeLooked_[key] = true;
        typeByKey_[key] = lookupType(t_.keys.text(key));
    }
    return typeByKey_[key];
}

void Checker::run() {
    sceneObjectType_ = typeRegistry().find("SceneObject");
    typeByKey_.assign(t_.keys.size(), nullptr);
    typeLooked_.assign(t_.keys.size(), false);
    fieldByKey_.assign(t_.keys.size(), {nullptr, nullptr});
    checkTopLevel();
}

void Checker::checkTopLevel() {
    const Node& root = t_.nodes[t_.root];
    if (root.kind != NodeKind::Object) {
        fault(root.line, std::string("expected an object at the top level, got ") + describe(root));
        return;
    }
    const Node* found[2] = {};  // name, objects
    for (const Node& m : t_.kids(root)) {
        bool known = m.key == kName || m.key == kObjects;
        if (!known || found[m.key])
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
        else
            found[m.key] = &m;
    }
    if (const Node* name = found[0]) {
        if (name->kind == NodeKind::String)
            out_.name = t_.str(*name);
        else
            fault(name->keyLine, std::string("name: expected a string, got ") + describe(*name));
    }
    const Node* objects = found[1];
    if (!objects) {
        fault(root.line, "missing \"objects\" array");
        return;
    }
    if (objects->kind != NodeKind::Array) {
        fault(objects->keyLine, std::string("objects: expected an array, got ") + describe(*objects));
        return;
    }

    auto entries = t_.kids(*objects);
    drafts_.resize(entries.size());
    out_.objects.resize(entries.size());
    ids_.reserve(entries.size());
    std::uint32_t index = 0;
    for (const Node& entry : entries) checkEntry(index++, entry);
    resolveParents();
    for (std::uint32_t c = 0; c < out_.components.size(); ++c) checkFields(c);
    object_ = kNone;
}

void Checker::checkEntry(std::uint32_t index, const Node& entry) {
    ObjectDraft& d = drafts_[index];
    scenefile::ObjectPlan& plan = out_.objects[index];
    d.entry = &entry;
    d.firstComponent = static_cast<std::uint32_t>(out_.components.size());
    object_ = index;
    if (entry.kind != NodeKind::Object) {
        fault(entry.line, std::string("expected an object, got ") + describe(entry));
        return;
    }

    // The id first: every other message names the object by it.
    auto members = t_.kids(entry);
    auto id = std::find_if(members.begin(), members.end(), [](const Node& m) { return m.key == kId; });
    if (id == members.end()) {
        object_ = kNone;
        fault(entry.line, "object without an \"id\"");
        object_ = index;
    } else if (id->kind != NodeKind::String) {
        fault(id->keyLine, std::string("id: expected a string, got ") + describe(*id));
    } else if (id->span.len == 0) {
        fault(id->keyLine, "id: must not be empty");
    } else {
        d.hasId = true;
        plan.id = plan.name = id->span;
        if (std::uint32_t first = ids_.insert(t_.str(*id), index); first != kNone)
            fault(id->keyLine, "duplicate id (first at line " + std::to_string(drafts_[first].entry->line) + ")");
    }

    unsigned seen = 0;  // bits by key number
    for (const Node& m : members) {
        std::string_view key = t_.key(m);
        const bool known = m.key == kName || (m.key >= kId && m.key <= kComponents);
        if (!known || (seen & (1u << m.key))) {
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(key));
            continue;
        }
        seen |= 1u << m.key;
        PathScope scope(path_);
        path_ = key;
        auto wrong = [&](const char* expected) {
            fault(m.keyLine, std::string("expected ") + expected + ", got " + describe(m));
        };
        scenefile::Item item;
        Refusal why;
        switch (m.key) {
            case kId:
                break;  // done above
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
                if (m.kind == NodeKind::String)
                    d.parent = &m;
                else if (m.kind != NodeKind::Null)
                    wrong("the id of another object, or null");
                break;
            case kPosition:
            case kRotation:
            case kScale: {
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
                if (m.kind != NodeKind::Object) {
                    wrong("an object of behaviours");
                } else {
                    path_.clear();
                    checkComponents(m);
                }
                break;
        }
    }
    d.componentCount = static_cast<std::uint32_t>(out_.components.size()) - d.firstComponent;
}

void Checker::checkComponents(const Node& components) {
    std::vector<const TypeInfo*>& seen = seenTypes_;
    seen.clear();
    for (const Node& m : t_.kids(components)) {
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
        seen.push_back(type);
        PathScope scope(path_);
        path_ = name;
        if (m.kind == NodeKind::Object) {
            out_.components.push_back({type, object_});
            componentDrafts_.push_back({&m, -1});
        } else if (m.kind == NodeKind::Array) {
            std::int32_t i = 0;
            for (const Node& one : t_.kids(m)) {
                if (one.kind == NodeKind::Object) {
                    out_.components.push_back({type, object_});
                    componentDrafts_.push_back({&one, i});
                } else {
                    PathScope element(path_);
                    appendIndex(path_, static_cast<std::size_t>(i));
                    fault(one.line, std::string("expected an object of fields, got ") + describe(one));
                }
                ++i;
            }
        } else {
            fault(m.keyLine, std::string("expected an object of fields (or an array of them), got ") + describe(m));
        }
    }
}

void Checker::resolveParents() {
    const auto n = static_cast<std::uint32_t>(drafts_.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const Node* p = drafts_[i].parent;
        if (!p) continue;
        object_ = i;
        out_.objects[i].parent = ids_.find(t_.str(*p));
        if (out_.objects[i].parent == kNone) fault(p->keyLine, "unknown parent id " + quoted(t_.str(*p)));
    }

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
        if (at != kNone && state[at] == 1) {
            // Reported once, on the member of the cycle written first.
            std::uint32_t first = *std::min_element(std::find(chain.begin(), chain.end(), at), chain.end());
            std::string cycle;
            for (std::uint32_t k = first;;) {
                appendEscaped(cycle, t_.text(out_.objects[k].id));
                cycle += " -> ";
                k = out_.objects[k].parent;
                if (k == first) break;
            }
            appendEscaped(cycle, t_.text(out_.objects[first].id));
            object_ = first;
            fault(drafts_[first].parent->keyLine, "parent cycle " + cycle);
        }
        for (std::uint32_t k : chain) state[k] = 2;
    }
}

std::uint32_t Checker::findComponent(std::uint32_t object, const TypeInfo* type) const {
    const ObjectDraft& d = drafts_[object];
    for (std::uint32_t c = d.firstComponent; c < d.firstComponent + d.componentCount; ++c)
        if (out_.components[c].type->isA(type)) return c;
    return kNone;
}

bool Checker::scalar(const Node& n, Want want, const TypeInfo* const* refType, scenefile::Item& out, Refusal& why) {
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
            if (n.kind == NodeKind::Float) return wrongForm("an integer", std::string(t_.str(n)));
            return wrongForm("an integer", describe(n));
        }
        case Want::Float: {
            double d = n.kind == NodeKind::Int    ? static_cast<double>(n.num.i)
                       : n.kind == NodeKind::UInt ? static_cast<double>(n.num.u)
                                                  : n.num.d;
            if (!isNumber(n)) return wrongForm("a number", describe(n));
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
            if (n.kind == NodeKind::Null) return true;  // the empty reference
            if (n.kind != NodeKind::String) return wrongForm("\"#id\" or null", describe(n));
            std::string_view s = t_.str(n);
            if (!s.starts_with('#')) return wrongForm("\"#id\" or null", quoted(s) + " (a reference starts with '#')");
            s.remove_prefix(1);
            out.object = ids_.find(s);
            if (out.object == kNone) {
                why.message = "reference to unknown id " + quoted(s);
                return false;
            }
            if (want == Want::ObjectRef) return true;
            const TypeInfo* type = refType ? *refType : nullptr;
            if (!type) {
                why.message = "the referenced behaviour type is not registered";
                return false;
            }
            out.component = findComponent(out.object, type);
            if (out.component == kNone) {
                why.message = "object " + quoted(s) + " has no " + type->name;
                return false;
            }
            return true;
        }
    }
    return false;
}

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
    for (const Node& c : xyz) {
        scenefile::Item item;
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
