// Where the state folder is, for the back-ends that choose it (--state DIR).
#pragma once

#include <string>

namespace engine {
// An empty `dir` goes back to the XDG rule. Takes effect at the next use.
void setStateFolder(const std::string& dir);
}  // namespace engine
