/*
 * Brings the analytics service up when the object awakes and passes events on to it. InitAnalytics
 * works through callbacks: the first check ends in a log line if the status is Available, and
 * otherwise leads to a repair.
 */
#include "services/AnalyticsManager.h"

#include "platform/Analytics.h"
#include "platform/Log.h"

namespace {
// On the service's worker: only the service and the log are touched here.
void report(Analytics::DependencyStatus status) {
    if (status == Analytics::DependencyStatus::Available) Log::info("Analytics initialised");
    else
        Log::error("Could not resolve all analytics dependencies: " + std::string(Analytics::statusName(status)));
}
}  // namespace

void AnalyticsManager::awake() {
    // The first manager to awake takes the slot; a later one leaves it alone but still runs
    // InitAnalytics.
    if (!Instance) Instance = Ref<AnalyticsManager>(this);
    InitAnalytics();
}

void AnalyticsManager::InitAnalytics() {
    Analytics::checkDependencies([](Analytics::DependencyStatus status) {
        Analytics::setCollectionEnabled(true);
        Analytics::setLogLevel(Analytics::LogLevel::Debug);
        if (status == Analytics::DependencyStatus::Available) {
            report(status);
            return;
        }
        // The second check gets `report` itself, not this lambda, so a failed repair cannot loop.
        Analytics::fixDependencies([] { Analytics::checkDependencies(&report); });
    });
}

void AnalyticsManager::CallMultiParameterEvent(std::string eventName, std::string parameterName, int Value) {
    if (!sdkOn_) return;
    try {
        Analytics::logEvent(eventName, parameterName, Value);
    } catch (...) {
    }
}

void AnalyticsManager::reflect(Reflect<AnalyticsManager>& r) { r.op("InitAnalytics", &AnalyticsManager::InitAnalytics); }
