// The engine's side of platform/Identity.h.
#pragma once

#include <string>

namespace engine {
// Tests fix the client id; an empty text goes back to the one kept in the
// state folder, read afresh at the next use.
void setClientIdOverride(const std::string& id);
// Whether `text` has the form of a client id: a random (version 4) UUID.
bool isClientId(const std::string& text);
}  // namespace engine
