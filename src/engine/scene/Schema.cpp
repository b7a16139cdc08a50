// The reflected types told to people and to editors.
//
//   toJson, kindText   a value as JSON, a value shape in words
//   shape              a value shape as a JSON Schema
//   sceneSchema        the whole scene format as a JSON Schema (draft-07)
//   describeTypes      the `surgeon types` listing
//   printTypes, printSchema   the commands
#include "engine/scene/Schema.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/Reflect.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as it: 0.05, not 0.0500000007.
Json number(float f) {
    // The shortest form of a float fits well inside 32 characters. to_chars adds no terminating
    // zero, so the text's length comes from the end pointer it returns.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, f).ptr;
    // Storing f directly would widen it to double and print the float's rounding error, so the
    // short text is parsed instead and the JSON holds the double nearest to it. A whole value such
    // as 1.0f is written as "1" and becomes an integer. The value has to be finite, because JSON
    // has no text for infinity or NaN.
    return Json::parse(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The value comes untyped, and v.kind alone picks the cast, so the pointer must address exactly
// the C++ type that v describes. Lists and records call back into this function for their parts.
Json toJson(const ValueInfo& v, const void* value) {
    switch (v.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(value);
        case FieldKind::Int:
            return *static_cast<const int*>(value);
        case FieldKind::Float:
            return number(*static_cast<const float*>(value));
        case FieldKind::String:
            return *static_cast<const std::string*>(value);
        case FieldKind::Vec3: {
            const auto& p = *static_cast<const Vec3*>(value);
            return Json::array({number(p.x), number(p.y), number(p.z)});
        }
        case FieldKind::Color: {
            const auto& c = *static_cast<const Color*>(value);
            return Json::array({number(c.r), number(c.g), number(c.b), number(c.a)});
        }
        case FieldKind::Enum: {
            // getInt reads the number through the type's own accessor, so the enumeration's
            // storage size does not matter here. A number without a name is written as the number
            // itself.
            const int n = v.getInt(value);
            const std::string* name = v.enumeration->nameOf(n);
            return name ? Json(*name) : Json(n);
        }
        case FieldKind::ObjectRef:
        case FieldKind::BehaviourRef: {
            // Only the handle's bytes are copied out, so one path serves every reference type.
            // This relies on the handle lying at the start of the field.
            Handle h;
            std::memcpy(&h, value, sizeof h);
            return h ? Json("#?") : Json(nullptr);  // a fresh instance refers to nothing
        }
        // Bindings are not written out; an event shows as an empty list whatever it holds.
        case FieldKind::Event:
            return Json::array();
        case FieldKind::List: {
            Json out = Json::array();
            const std::size_t n = v.size(value);
            for (std::size_t i = 0; i < n; ++i) {
                // Without an element accessor the list is read as bools by index, which suits
                // containers whose elements have no address, as in std::vector<bool>. The
                // const_cast only satisfies the accessor's signature; nothing is written through
                // it.
                if (v.at)
                    out.push_back(toJson(*v.element, v.at(const_cast<void*>(value), i)));
                else
                    out.push_back(v.getBool(value, i));
            }
            return out;
        }
        case FieldKind::Record: {
            Json out = Json::object();
            // ordered_json keeps insertion order, so the members appear in the order of the
            // record's field list.
            for (const FieldInfo& f : v.record->fields) out[f.name] = toJson(*f.value, f.at(const_cast<void*>(value)));
            return out;
        }
    }
    // Reached only by a kind that has no case above.
    return nullptr;
}

// Builds the phrase from the inside out by calling itself for elements and record fields: a list
// of vectors gives "list of vector [x, y, z]". The result serves both the type listing and the
// schema's descriptions.
std::string kindText(const ValueInfo& v) {
    switch (v.kind) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "integer";
        case FieldKind::Float:
            return "number";
        case FieldKind::String:
            return "string";
        case FieldKind::Vec3:
            return "vector [x, y, z]";
        case FieldKind::Color:
            return "colour [r, g, b, a] or \"#RRGGBBAA\"";
        case FieldKind::ObjectRef:
            return "object reference";
        case FieldKind::BehaviourRef:
            // refType points to a slot that holds the type, and the slot is read at the time of
            // the call. A slot that is still null gives the fallback words instead of being
            // followed.
            return std::string("reference to ") + (*v.refType ? (*v.refType)->name : "an unregistered type");
        case FieldKind::Event:
            return "event";
        case FieldKind::List:
            return "list of " + kindText(*v.element);
        case FieldKind::Enum: {
            // An enumeration Mode with Off = 0 and On = 1 gives "Mode (Off 0, On 1)".
            std::string text = v.enumeration->name + " (";
            for (std::size_t i = 0; i < v.enumeration->values.size(); ++i) {
                const auto& [name, n] = v.enumeration->values[i];
                text += (i ? ", " : "") + name + " " + std::to_string(n);
            }
            return text + ")";
        }
        case FieldKind::Record: {
            // A record Clip with two fields gives "Clip { name: string, length: number }"; one
            // without fields gives "Clip { }".
            std::string text = v.record->name + " {";
            for (std::size_t i = 0; i < v.record->fields.size(); ++i) {
                const FieldInfo& f = v.record->fields[i];
                text += (i ? ", " : " ") + f.name + ": " + kindText(*f.value);
            }
            return text + " }";
        }
    }
    return "value";
}

// An empty text for None lets the listing print an operation without argument as "name()".
const char* argText(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::Int:
            return "integer";
        case ArgKind::Float:
            return "number";
        case ArgKind::String:
            return "string";
        case ArgKind::ObjectRef:
            return "object reference";
        case ArgKind::BehaviourRef:
            return "behaviour reference";
    }
    return "";
}

// ---- The schema ----------------------------------------------------------------

Json ref(const std::string& name) { return Json{{"$ref", "#/definitions/" + name}}; }

// Turns value shapes into schemas. Enumerations and records are stored once in the shared
// definitions and referred to by name from then on; other shapes are returned in place or refer to
// definitions that sceneSchema writes itself. The definitions object belongs to the caller and
// must outlive the writer.
class SchemaWriter {
public:
    explicit SchemaWriter(Json& definitions) : defs_(definitions) {}

    // `bound` is the field whose minimum and maximum apply, or null for none. Only numbers use it,
    // directly or as the elements of a list.
    Json shape(const ValueInfo& v, const FieldInfo* bound) {
        switch (v.kind) {
            case FieldKind::Bool:
                return Json{{"type", "boolean"}};
            case FieldKind::Int:
            case FieldKind::Float: {
                Json s{{"type", v.kind == FieldKind::Int ? "integer" : "number"}};
                if (bound && bound->hasMin) s["minimum"] = bound->min;
                if (bound && bound->hasMax) s["maximum"] = bound->max;
                return s;
            }
            case FieldKind::String:
                return Json{{"type", "string"}};
            case FieldKind::Vec3:
                return ref("vector");
            case FieldKind::Color:
                return ref("colour");
            case FieldKind::ObjectRef:
            case FieldKind::BehaviourRef:
                return ref("reference");
            case FieldKind::Event:
                return Json{{"type", "array"}, {"items", ref("binding")}};
            case FieldKind::List: {
                // Written out, or sparsely: its length and the entries it has.
                Json items = shape(*v.element, bound);
                // Index keys are plain decimals without leading zeros: "0" and "12" match, "01"
                // does not. Only "length" is required, so { "length": 3 } alone is a valid list
                // that gives no entries.
                Json sparse{{"type", "object"},
                            {"properties",
                             Json{{"length", Json{{"type", "integer"}, {"minimum", 0}, {"maximum", 100000}}},
                                  {"at", Json{{"type", "object"},
                                              {"patternProperties", Json{{"^(0|[1-9][0-9]*)$", items}}},
                                              {"additionalProperties", false}}}}},
                            {"required", Json::array({"length"})},
                            {"additionalProperties", false}};
                // oneOf demands exactly one match, which holds because one form is an array and
                // the other an object.
                return Json{{"oneOf", Json::array({Json{{"type", "array"}, {"items", items}}, sparse})}};
            }
            case FieldKind::Enum: {
                // The prefix keeps enumerations apart from records, types and the fixed
                // definitions such as "vector", which all share one set of names.
                const std::string name = "enum " + v.enumeration->name;
                if (!defs_.contains(name)) {
                    // Both spellings are accepted, the name as a string or its number as an
                    // integer. Any other name or number fails the schema.
                    Json names = Json::array(), numbers = Json::array();
                    for (const auto& [n, value] : v.enumeration->values) {
                        names.push_back(n);
                        numbers.push_back(value);
                    }
                    defs_[name] = Json{{"oneOf", Json::array({Json{{"type", "string"}, {"enum", names}},
                                                              Json{{"type", "integer"}, {"enum", numbers}}})}};
                }
                return ref(name);
            }
            case FieldKind::Record: {
                const std::string name = "record " + v.record->cppName;
                if (!defs_.contains(name)) {
                    defs_[name] = Json::object();  // placeholder: a record may hold lists of itself
                    // No sample is passed, because one definition serves every field that holds
                    // this record and their defaults may differ. The right side runs before
                    // defs_[name] is looked up again, which matters: nested records and
                    // enumerations add definitions meanwhile, and ordered_json may move its
                    // entries when it grows.
                    defs_[name] = fields(*v.record, nullptr);
                }
                return ref(name);
            }
        }
        // An empty schema accepts any value.
        return Json::object();
    }

    // A fields object: the type's own fields and its bases'. `sample`, when
    // given, supplies each field's default.
    Json fields(const TypeInfo& type, Behaviour* sample) {
        // Fields of the whole base chain go into one properties object. Joining separate schemas
        // per base would not work, since additionalProperties is false and each part would then
        // refuse the other parts' fields.
        Json properties = Json::object();
        for (const TypeInfo* t = &type; t; t = t->base)
            for (const FieldInfo& f : t->fields) {
                if (properties.contains(f.name)) continue;  // a derived type's own comes first
                // The field is passed as its own bound, so its range reaches the number, or each
                // number of a list.
                Json s = shape(*f.value, &f);
                Json field{{"description", kindText(*f.value)}};
                // The shape's keys are copied in after the description. For a shape that is a
                // $ref, draft-07 ignores the keys beside it when validating, which suits
                // description and default, as both only annotate.
                for (auto& [k, value] : s.items()) field[k] = value;
                // The sample must be an instance of `type` or of a type derived from it, since
                // f.address finds the field inside that object. This works for inherited fields
                // too.
                if (sample) field["default"] = toJson(*f.value, f.address(*sample));
                properties[f.name] = field;
            }
        return Json{{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    }

private:
    Json& defs_;
};

}  // namespace

// Collects all definitions first, then copies them into the finished schema. References go by
// name, so definitions may refer to ones added later, but each must be in `defs` before the final
// object is built.
std::string sceneSchema(const TypeRegistry& registry) {
    Json defs = Json::object();
    defs["vector"] = Json{{"type", "array"}, {"items", Json{{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}};
    // Three or four numbers from 0 to 1, or a string with six or eight hex digits: "#FF8000"
    // passes, "#FFF" does not.
    defs["colour"] =
        Json{{"oneOf", Json::array({Json{{"type", "array"},
                                         {"items", Json{{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
                                         {"minItems", 3},
                                         {"maxItems", 4}},
                                    Json{{"type", "string"}, {"pattern", "^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"}}})}};
    // The pattern applies to strings only, so null passes. A lone "#" fails because one more
    // character is needed.
    defs["reference"] = Json{{"description", "\"#id\" of an object (\"#instance/id\" inside a placed template, \"#/id\" "
                                             "the scene's own), or null"},
                             {"type", Json::array({"string", "null"})},
                             {"pattern", "^#."}};

    SchemaWriter writer(defs);
    Json typeNames = Json::array();
    Json components = Json::object();
    Json overridden = Json::object();  // an override's: fields, or values inside them by path
    for (const auto& t : registry.types()) {
        // Added before the test for create, so a binding may name a type that cannot be created
        // from a scene file, such as a base.
        typeNames.push_back(t->name);
        if (!t->create) continue;
        // Exists only to supply defaults. toJson copies the values out, so the sample can be
        // destroyed at the end of this round.
        std::unique_ptr<Behaviour> sample(t->create());
        const std::string name = "type " + t->name;
        defs[name] = writer.fields(*t, sample.get());
        // Either one fields object or an array of them, which lets one object carry several
        // behaviours of the same type.
        components[t->name] = Json{{"oneOf", Json::array({ref(name), Json{{"type", "array"}, {"items", ref(name)}}})}};
        // The override starts as a copy of the type's schema and is then widened, so the
        // definition used for plain components stays strict.
        Json paths = defs[name];
        const Json byPath{{"description", "a value inside the field, by its path: \"clips[0].length\""}};
        // A key counts as a path when a name is followed by a dot or an opening bracket:
        // "clips[0].length" matches, plain "clips" is checked as an ordinary field. A path's value
        // is not checked here, as byPath holds nothing but a description.
        paths["patternProperties"] = Json{{"^[A-Za-z0-9_]+[.\\[]", byPath}};
        const std::string overrideName = "override " + t->name;
        defs[overrideName] = paths;
        overridden[t->name] =
            Json{{"oneOf", Json::array({ref(overrideName), Json{{"type", "array"}, {"items", ref(overrideName)}}})}};
    }
    // Each type's operations, for completion and checking once "type" is known.
    Json opsByType = Json::array();
    for (const auto& t : registry.types()) {
        // Operations are gathered from the type and all its bases, so an inherited one is accepted
        // under the derived type's name.
        Json ops = Json::array();
        for (const TypeInfo* from = t.get(); from; from = from->base)
            for (const OpInfo& o : from->ops) ops.push_back(o.name);
        // "type" has to be required inside the condition. "properties" tests only keys that are
        // present, so a binding without "type" would otherwise meet every condition and be held to
        // every type's list of operations.
        opsByType.push_back(
            Json{{"if", Json{{"properties", Json{{"type", Json{{"const", t->name}}}}}, {"required", {"type"}}}},
                 {"then", Json{{"properties", Json{{"op", Json{{"enum", ops}}}}}}}});
    }
    // "op" is any string here; the conditions in allOf narrow it by type. "arg" is left open and
    // optional.
    defs["binding"] = Json{{"type", "object"},
                           {"allOf", opsByType},
                           {"properties", Json{{"target", ref("reference")},
                                               {"type", Json{{"type", "string"}, {"enum", typeNames}}},
                                               {"op", Json{{"type", "string"}}},
                                               {"arg", Json::object()}}},
                           {"required", Json::array({"target", "type", "op"})},
                           {"additionalProperties", false}};
    defs["components"] = Json{{"type", "object"}, {"properties", components}, {"additionalProperties", false}};
    defs["override components"] =
        Json{{"type", "object"}, {"properties", overridden}, {"additionalProperties", false}};
    // Shared by objects and instances for "parent", where null is accepted as well as a string.
    Json nameOrNull{{"type", Json::array({"string", "null"})}};
    // A slash is refused in an id because references use it as a separator, as in "#instance/id".
    const Json id{{"type", "string"}, {"minLength", 1}, {"pattern", "^[^/]+$"}};
    // Only "id" is required. Unknown keys are refused, which also keeps this form distinct from a
    // template instance.
    defs["object"] = Json{{"type", "object"},
                          {"properties", Json{{"id", id},
                                              {"name", Json{{"type", "string"}}},
                                              {"tag", Json{{"type", "string"}}},
                                              {"layer", Json{{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}},
                                              {"active", Json{{"type", "boolean"}}},
                                              {"surviveLoads", Json{{"type", "boolean"}}},
                                              {"parent", nameOrNull},
                                              {"position", ref("vector")},
                                              {"rotation", ref("vector")},
                                              {"scale", ref("vector")},
                                              {"components", ref("components")}}},
                          {"required", Json::array({"id"})},
                          {"additionalProperties", false}};
    // A template placed as one object, with what it changes inside.
    defs["override"] = Json{{"description", "keys written over an object inside the template"},
                            {"type", "object"},
                            {"properties", Json{{"name", Json{{"type", "string"}}},
                                                {"tag", Json{{"type", "string"}}},
                                                {"layer", Json{{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}},
                                                {"active", Json{{"type", "boolean"}}},
                                                {"surviveLoads", Json{{"type", "boolean"}}},
                                                {"position", ref("vector")},
                                                {"rotation", ref("vector")},
                                                {"scale", ref("vector")},
                                                {"components", ref("override components")},
                                                {"addComponents", ref("components")}}},
                            {"additionalProperties", false}};
    // Tag, layer and components are not keys of an instance; they can be written in an override,
    // under the id of an object inside the template.
    defs["instance"] = Json{
        {"description", "a template placed as one object: its root, at this place"},
        {"type", "object"},
        {"properties", Json{{"id", id},
                            {"template", Json{{"description", "a path under the content root"}, {"type", "string"}}},
                            {"parent", nameOrNull},
                            {"name", Json{{"type", "string"}}},
                            {"active", Json{{"type", "boolean"}}},
                            {"position", ref("vector")},
                            {"rotation", ref("vector")},
                            {"scale", ref("vector")},
                            {"overrides", Json{{"description", "by the id of an object inside the template"},
                                               {"type", "object"},
                                               {"additionalProperties", ref("override")}}}}},
        {"required", Json::array({"id", "template"})},
        {"additionalProperties", false}};
    // "perLevel" may be left out, while the parent and the list of files must be given.
    defs["levels"] = Json{
        {"description", "the level files, each placed in order under the level parent"},
        {"type", "object"},
        {"properties", Json{{"parent", Json{{"type", "string"}}},
                            {"perLevel", Json{{"type", "array"}, {"items", Json{{"type", "string"}}}}},
                            {"files", Json{{"type", "array"}, {"items", Json{{"type", "string"}}}}}}},
        {"required", Json::array({"parent", "files"})},
        {"additionalProperties", false}};

    // An entry of "objects" can match only one of its two forms: an instance requires "template",
    // and an object refuses that key. So { "id": "a" } is an object, and adding "template" makes
    // it an instance.
    Json schema{{"$schema", "http://json-schema.org/draft-07/schema#"},
                {"title", "surgeon scene file (and template and level file)"},
                {"type", "object"},
                {"properties", Json{{"name", Json{{"type", "string"}}},
                                    {"objects", Json{{"type", "array"},
                                                     {"items", Json{{"oneOf", Json::array({ref("object"),
                                                                                           ref("instance")})}}}}},
                                    {"levels", ref("levels")}}},
                {"required", Json::array({"objects"})},
                {"additionalProperties", false},
                {"definitions", defs}};
    return schema.dump(2) + "\n";
}

// Appends to `out` without clearing it and returns whether a type was listed. An empty name
// selects every type and puts a summary of the format first; an unknown name adds nothing and
// gives false. Matching uses the registered name, not the C++ one.
bool describeTypes(const TypeRegistry& registry, std::string_view name, std::string& out) {
    bool found = false;
    if (name.empty())
        out += "scene file: name, objects, levels { parent, perLevel, files }\n"
               "  object entry: id, name, tag, layer, active, surviveLoads, parent, position, rotation, scale, "
               "components\n"
               "  template instance: id, template, parent, name, active, position, rotation, scale, overrides { ID: "
               "override }\n"
               "  override: name, tag, layer, active, surviveLoads, position, rotation, scale, components, "
               "addComponents\n"
               "  any list: [ ... ], or { \"length\": N, \"at\": { \"INDEX\": value } }\n"
               "template or level file: objects (one root)\n\n";
    for (const auto& t : registry.types()) {
        if (!name.empty() && t->name != name) continue;
        found = true;
        out += t->name;
        // The base is named only when it has a base itself: a type directly under the root prints
        // just its name, one level further down prints "B : A".
        if (t->base && t->base->base) out += " : " + t->base->name;  // every behaviour is a Behaviour
        if (t->name != t->cppName) out += "  (" + t->cppName + ")";
        if (!t->create && t->base) out += "  [a base only: not created from scene files]";
        out += '\n';
        // Stays null for a type that cannot be created, and its fields are then listed without
        // defaults.
        std::unique_ptr<Behaviour> sample(t->create ? t->create() : nullptr);
        // The type's own fields come first, then those of each base, marked with where they come
        // from. A base field that shares a derived field's name is listed as well, unlike in the
        // schema.
        for (const TypeInfo* from = t.get(); from; from = from->base) {
            for (const FieldInfo& f : from->fields) {
                out += "  field " + f.name + ": " + kindText(*f.value);
                if (f.hasMin) {
                    char text[32];
                    // %g drops trailing zeros and keeps six significant digits, so a limit of 0.5
                    // reads ", at least 0.5" and one of 1000000 reads "1e+06".
                    std::snprintf(text, sizeof text, "%g", f.min);
                    out += std::string(", at least ") + text;
                }
                if (f.hasMax) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%g", f.max);
                    out += std::string(", at most ") + text;
                }
                if (sample) out += ", default " + toJson(*f.value, f.address(*sample)).dump();
                if (from != t.get()) out += "  (from " + from->name + ")";
                out += '\n';
            }
        }
        // A second walk up the same chain, so all operations follow all fields. A line reads like
        // "  op Play(string)", with the source type added when it is inherited.
        for (const TypeInfo* from = t.get(); from; from = from->base)
            for (const OpInfo& o : from->ops) {
                out += std::string("  ") + (o.isSequence ? "sequence " : "op ") + o.name + "(" + argText(o.arg);
                // argType is a pointer to a slot, like refType, so both the pointer and the slot
                // are tested before the name is read.
                if (o.arg == ArgKind::BehaviourRef && o.argType && *o.argType) out += " to " + (*o.argType)->name;
                out += ")";
                if (from != t.get()) out += "  (from " + from->name + ")";
                out += '\n';
            }
    }
    return found;
}

// The result serves as an exit status: 0 after printing, 1 when no type matched. A null name asks
// for the full listing.
int printTypes(const char* name) {
    std::string out;
    if (!describeTypes(typeRegistry(), name ? name : "", out)) {
        std::fprintf(stderr, "surgeon: no type named \"%s\"\n", name);
        return 1;
    }
    // Written by length as raw bytes, so a percent sign in a default or a name is not taken as a
    // format.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Prints the schema for the registered types, so types must be registered before this runs to
// appear in it.
int printSchema() {
    const std::string schema = sceneSchema(typeRegistry());
    std::fwrite(schema.data(), 1, schema.size(), stdout);
    return 0;
}

}  // namespace engine
