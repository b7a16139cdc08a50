#include "services/RegisterServices.h"

#include "services/GoogleAnalytics.h"

void registerServiceBehaviours(TypeRegistry& r) { r.add<GoogleAnalytics>("GoogleAnalytics"); }
