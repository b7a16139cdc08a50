// What the platform says about the application and the device it runs on. The
// client id is a random identifier made once per installation; the device
// name is a fixed product text, never the host's or the user's name. Both are
// kept out of the diagnostic log (the log masks them).
#pragma once

#include <string>

namespace Identity {

const std::string& applicationId();  // the setting "storeId"
const std::string& productName();    // the setting "productName"
const std::string& version();
const std::string& deviceModel();
const std::string& deviceName();
// "Unknown", "Handheld", "Console" or "Desktop".
const std::string& deviceType();
const std::string& clientId();

}  // namespace Identity
