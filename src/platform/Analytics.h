// The analytics service as the game sees it: named events with integer
// parameters. Until the service itself is wired in, every event is written to
// the diagnostic log as one line: "analytics: NAME PARAM=VALUE ...".
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

namespace Analytics {

using Parameter = std::pair<std::string_view, int>;

void logEvent(std::string_view name, std::initializer_list<Parameter> parameters);
// The service's predefined level-start event.
void logLevelStart(std::string_view parameter, int value);

inline constexpr std::string_view kLevelStartEvent = "level_start";

}  // namespace Analytics
