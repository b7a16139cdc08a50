// What the reflected types accept, told from the same table the loader uses:
// a listing for people (`surgeon types`) and a JSON Schema for editors
// (`surgeon schema`).
#pragma once

#include <string>
#include <string_view>

class TypeRegistry;

namespace engine {

// A JSON Schema (draft-07) of the scene file format: entries, components by
// type name with their fields' value shapes, and event bindings.
std::string sceneSchema(const TypeRegistry& registry);

// Every behaviour type (or only `name`): each field's kind, bound and default
// (read from a default-made instance) and each operation's argument. False
// when `name` is no registered type.
bool describeTypes(const TypeRegistry& registry, std::string_view name, std::string& out);

// The `surgeon types [NAME]` and `surgeon schema` commands: print to standard
// output; the exit status.
int printTypes(const char* name);
int printSchema();

}  // namespace engine
