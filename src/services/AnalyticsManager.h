// Starts the analytics service (a dependency check with one repair attempt,
// then collection on) and logs the game's events with one integer parameter.
#pragma once

#include <string>

#include "platform/Reflect.h"

class AnalyticsManager : public Behaviour {
public:
    static inline Ref<AnalyticsManager> Instance;

    void InitAnalytics();
    void CallMultiParameterEvent(std::string eventName, std::string parameterName, int Value);

    static void reflect(Reflect<AnalyticsManager>& r);

protected:
    void awake() override;

private:
    bool sdkOn_ = true;  // nothing turns it off
};
