/*
 * Adds the service behaviours to the given registry, each under its class name as the text key.
 */
#include "services/RegisterServices.h"

#include "services/AnalyticsManager.h"
#include "services/GoogleAnalytics.h"
#include "services/NotificationManager.h"

void registerServiceBehaviours(TypeRegistry& r) {
    r.add<AnalyticsManager>("AnalyticsManager");
    r.add<GoogleAnalytics>("GoogleAnalytics");
    r.add<NotificationManager>("NotificationManager");
}
