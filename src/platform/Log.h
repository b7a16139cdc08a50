// The diagnostic log: plain lines at information or error level.
//
// Game code writes its trace lines here exactly as it wants them read. The
// engine decides where they go (standard output for the headless runner, a
// capture buffer in tests). Values registered as secrets are masked in every
// line before it leaves the process, so a key that is a setting can never be
// logged by accident.
#pragma once

#include <string>
#include <string_view>

namespace Log {

void info(std::string_view line);
void error(std::string_view line);

// Every later line has each occurrence of `value` replaced by "***".
void registerSecret(std::string_view value);

// `line` with the registered secrets masked, for text that reaches the user
// by another way than the log (a validation report, say).
std::string masked(std::string_view line);

}  // namespace Log
