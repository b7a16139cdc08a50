// Checking, part two: behaviour fields, their values, and event bindings.
//
//   checkFields    one behaviour's fields object
//   checkField     one field: scalars, flat lists, events (nested: CheckValues.cpp)
//   checkBinding   one {target, type, op, arg}
//   report         the faults, in line order, as FILE:LINE lines
#include <algorithm>
#include <memory>

#include "engine/scene/Checker.h"
#include "platform/Log.h"

namespace engine {
namespace scenefile {

void Checker::checkFields(std::uint32_t component) {
    const ComponentDraft& cd = componentDrafts_[component];
    const TypeInfo* type = out_.components[component].type;
    object_ = out_.components[component].object;
    path_ = type->name;
    if (cd.index >= 0) appendIndex(path_, static_cast<std::size_t>(cd.index));
    std::vector<const FieldInfo*>& seen = seenFields_;
    seen.clear();
    for (const Node& m : t_.kids(*cd.fields)) {
        std::string_view name = t_.key(m);
        // A key names the same field each time it meets the same type.
        auto& cached = fieldByKey_[m.key];
        if (cached.first != type) cached = {type, type->field(name)};
        const FieldInfo* field = cached.second;
        if (!field || std::find(seen.begin(), seen.end(), field) != seen.end()) {
            fault(m.keyLine, (field ? "duplicate field " : "unknown field ") + quoted(name));
            continue;
        }
        seen.push_back(field);
        PathScope scope(path_);
        path_ += '.';
        path_ += field->name;
        checkField(component, *field, m);
        if (m.kind == NodeKind::Array) checkEntryCount(*field, t_.kids(m).size(), m.keyLine, false);
    }
    // A list the file leaves out keeps the code's default, which must do too.
    std::unique_ptr<Behaviour> probe;
    for (const TypeInfo* t = type; t; t = t->base)
        for (const FieldInfo& f : t->fields) {
            if (f.kind != FieldKind::List || (f.minCount == 0 && f.maxCount == static_cast<std::size_t>(-1)) ||
                std::find(seen.begin(), seen.end(), &f) != seen.end())
                continue;
            if (!probe) probe.reset(type->create());
            PathScope scope(path_);
            path_ += '.';
            path_ += f.name;
            checkEntryCount(f, f.value->size(f.address(*probe)), cd.fields->line, true);
        }
    path_.clear();
}

void Checker::checkEntryCount(const FieldInfo& field, std::size_t count, std::uint32_t line, bool byDefault) {
    if (count >= field.minCount && count <= field.maxCount) return;
    std::string want = field.minCount == field.maxCount ? "expected " + std::to_string(field.minCount)
                       : count < field.minCount         ? "expected at least " + std::to_string(field.minCount)
                                                        : "expected at most " + std::to_string(field.maxCount);
    want += field.minCount == 1 && field.maxCount != 1 ? " entry" : " entries";
    fault(line, want + ", got " + std::to_string(count) + (byDefault ? " (the field is not written)" : ""));
}

void Checker::checkField(std::uint32_t component, const FieldInfo& field, const Node& value) {
    scenefile::WritePlan write{&field, component, {static_cast<std::uint32_t>(out_.items.size()), 0}};
    if (isNested(field)) {
        if (!nested(*field.value, &field, value, value.keyLine)) return;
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
            if (!checkBindings(value, value.keyLine, write.items)) return;
            out_.writes.push_back(write);
            return;
        }
        case FieldKind::List: {
            if (value.kind != NodeKind::Array) {
                fault(value.keyLine, std::string("expected an array, got ") + describe(value));
                return;
            }
            auto list = t_.kids(value);
            if (list.empty()) return;  // a new behaviour's lists start empty
            bool ok = true;
            std::size_t i = 0;
            for (const Node& element : list) {
                PathScope scope(path_);
                appendIndex(path_, i++);
                scenefile::Item item;
                Refusal why;
                if (field.element == FieldKind::Vec3) {
                    ok = vec3(element, element.line, item.v) && ok;
                } else if (!scalar(element, wantFor(field.element), field.refType, item, why)) {
                    refuse(element.line, why);
                    ok = false;
                } else if (field.carries && *field.carries) {
                    const TypeInfo& carried = **field.carries;
                    if (item.object == kNone) {
                        fault(element.line, "expected an object with a " + carried.name + ", got null");
                        ok = false;
                    } else if (findComponent(item.object, &carried) == kNone) {
                        fault(element.line,
                              "object " + quoted(t_.text(out_.objects[item.object].id)) + " has no " + carried.name);
                        ok = false;
                    }
                } else {
                    ok = inBounds(&field, field.element, item, element.line) && ok;
                }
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

bool Checker::checkBindings(const Node& value, std::uint32_t line, scenefile::Span& out) {
    if (value.kind != NodeKind::Array) {
        fault(line, std::string("expected an array of bindings, got ") + describe(value));
        return false;
    }
    const std::size_t faultsBefore = faults_.size();
    out.off = static_cast<std::uint32_t>(out_.bindings.size());
    std::size_t i = 0;
    for (const Node& binding : t_.kids(value)) {
        PathScope scope(path_);
        appendIndex(path_, i++);
        checkBinding(binding);
    }
    out.len = static_cast<std::uint32_t>(out_.bindings.size()) - out.off;
    return faults_.size() == faultsBefore;
}

void Checker::checkBinding(const Node& binding) {
    if (binding.kind != NodeKind::Object) {
        fault(binding.line, std::string("expected a binding {target, type, op}, got ") + describe(binding));
        return;
    }
    const Node* parts[4] = {};  // target, type, op, arg
    bool ok = true;
    for (const Node& m : t_.kids(binding)) {
        const bool known = m.key >= kTarget && m.key <= kArg;
        if (!known || parts[m.key - kTarget]) {
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
            ok = false;
        } else {
            parts[m.key - kTarget] = &m;
        }
    }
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
    {
        scenefile::Item item;
        Refusal why;
        if (target.kind == NodeKind::Null || !scalar(target, Want::ObjectRef, nullptr, item, why)) {
            if (why.message.empty())
                fault(target.keyLine, "target: expected \"#id\", got " + (why.got.empty() ? "null" : why.got));
            else
                fault(target.keyLine, why.message);
            return;
        }
        plan.object = item.object;
    }
    if (typeName.kind != NodeKind::String) {
        fault(typeName.keyLine, std::string("type: expected a type name, got ") + describe(typeName));
        return;
    }
    const TypeInfo* type = lookupType(t_.str(typeName));
    if (!type) {
        fault(typeName.keyLine, "unknown behaviour type " + quoted(t_.str(typeName)));
        return;
    }
    if (type != sceneObjectType_) {
        plan.component = findComponent(plan.object, type);
        if (plan.component == kNone) {
            fault(typeName.keyLine,
                  "object " + quoted(t_.text(out_.objects[plan.object].id)) + " has no " + type->name);
            return;
        }
    }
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
    const std::uint32_t argLine = arg ? arg->keyLine : binding.line;
    if (kind == ArgKind::None) {
        if (arg && arg->kind != NodeKind::Null) {
            fault(argLine, plan.op->name + " takes no argument, got " + describe(*arg));
            return;
        }
    } else if (!arg) {
        fault(argLine, plan.op->name + " takes " + describe(kind) + ", but \"arg\" is missing");
        return;
    } else {
        static constexpr Want kWants[] = {Want::Bool,   Want::Bool,      Want::Int,         Want::Float,
                                          Want::String, Want::ObjectRef, Want::BehaviourRef};
        static constexpr Value::Kind kKinds[] = {Value::Kind::None,  Value::Kind::Bool,   Value::Kind::Int,
                                                 Value::Kind::Float, Value::Kind::String, Value::Kind::Object,
                                                 Value::Kind::Object};
        const auto k = static_cast<std::size_t>(kind);
        Refusal why;
        if (!scalar(*arg, kWants[k], plan.op->argType, plan.arg, why)) {
            if (why.message.empty())
                fault(argLine, plan.op->name + " takes " + why.expected + ", got " + why.got);
            else
                fault(argLine, "arg: " + why.message);
            return;
        }
        plan.argKind = kKinds[k];
    }
    out_.bindings.push_back(plan);
}

bool Checker::report(std::vector<std::string>& errors) {
    if (faults_.empty()) return false;
    std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) { return a.line < b.line; });
    // Values echoed from the file may be secrets the log masks.
    for (const Fault& f : faults_)
        errors.push_back(Log::masked(out_.fileName + ":" + std::to_string(f.line) + ": " + f.text));
    return true;
}
}  // namespace scenefile
}  // namespace engine
