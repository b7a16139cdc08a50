// The advertising SDK's two privacy flags. Each call hands the flag over at
// once, also after the SDK has started, and writes one line to the log.
#pragma once

namespace AdConsent {

void setHasUserConsent(bool consent);
void setIsAgeRestrictedUser(bool restricted);

// What was handed over last; false when never set.
bool hasUserConsent();
bool isAgeRestrictedUser();
bool consentWasSet();
bool ageRestrictionWasSet();

}  // namespace AdConsent
