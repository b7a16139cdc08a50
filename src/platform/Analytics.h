// The mobile analytics service: a dependency check and repair that answer on
// a worker of the service, a data-collection switch, the service's own log
// level, and events with one named integer parameter. The continuations run
// on that worker and may call only this service and the diagnostic log.
#pragma once

#include <functional>
#include <string_view>

namespace Analytics {

enum class DependencyStatus {
    Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailablePermission,
    UnavailableUpdaterequired, UnavailableUpdating, UnavailableOther
};
// "Available", "UnavailableMissing", ...
std::string_view statusName(DependencyStatus status);

enum class LogLevel { Verbose, Debug, Info, Warning, Error, Assert };

void checkDependencies(std::function<void(DependencyStatus)> done);
void fixDependencies(std::function<void()> done);
void setCollectionEnabled(bool on);
void setLogLevel(LogLevel level);
// Hands one event to the service. Every event is also one diagnostic line,
// "analytics: NAME PARAMETER=VALUE".
void logEvent(std::string_view name, std::string_view parameter, int value);

// The service's predefined name of the level-start event.
inline constexpr std::string_view kLevelStartEvent = "level_start";

}  // namespace Analytics
