/*
 * Builds analytics hits as URLs and sends them. start() copies the application's identity and
 * screen size into the fields that commonKeys puts into each query, so a hit built earlier carries
 * whatever those fields held before. The logging operations append their own keys to that common
 * part and hand the URL to send(), which starts a sequence that waits for the request.
 */
#include "services/GoogleAnalytics.h"

#include "platform/Application.h"
#include "platform/Identity.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace analyticsHits {

namespace {
constexpr char kHex[] = "0123456789abcdef";
// The high four bits choose the first digit and the low four the second: '&' is 0x26 and gives
// "%26". The byte has to be unsigned, or the shift could yield a negative index.
void percent(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
}
}  // namespace

// Works byte by byte, so "Q&A 1" becomes "Q%26A+1" and a UTF-8 "é" (bytes c3 a9) becomes "%c3%a9".
std::string escaped(std::string_view text) {
    static constexpr std::string_view kReserved = "@&;:<>=?'/\\!#%+$,{}|^[]\"`";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') out += '+';
        else if (c < 32 || c > 126 || kReserved.find(ch) != std::string_view::npos) percent(out, c);
        else out += ch;
    }
    return out;
}

// Unlike escaped(), a space becomes "%20" and '=' or '/' passes through. A literal '+' is encoded
// as "%2b", since a query decoder may read a bare one as a space.
std::string urlSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 32 || c > 126 || ch == '&' || ch == '#' || ch == '%' || ch == '+') percent(out, c);
        else out += ch;
    }
    return out;
}

}  // namespace analyticsHits

using analyticsHits::escaped;
using analyticsHits::urlSafe;

void GoogleAnalytics::awake() {
    if (!instance) instance = Ref<GoogleAnalytics>(this);
}

void GoogleAnalytics::start() {
    // Scene data can fill bundleID, appName and appVersion, but these assignments replace it;
    // propertyID is left as it was.
    bundleID = Identity::applicationId();
    appName = Identity::productName();
    appVersion = Identity::version();
    screenRes = std::to_string(Application::screenWidth()) + "x" + std::to_string(Application::screenHeight());
    clientID = Identity::clientId();
}

// `hitType` is inserted without escaping, so it must already be fit for a URL, as "appview" and
// "event" are.
std::string GoogleAnalytics::commonKeys(std::string_view hitType) const {
    const std::string& tid = propertyID.empty() ? Settings::get("analyticsPropertyId") : propertyID;
    std::string q = Settings::get("analyticsEndpoint");
    q += "/collect?v=1&ul=en-us&t=";
    q += hitType;
    q += "&sr=" + urlSafe(screenRes);
    q += "&an=" + escaped(appName);
    q += "&a=448166238";
    q += "&tid=" + urlSafe(tid);
    q += "&aid=" + urlSafe(bundleID);
    q += "&cid=" + escaped(clientID);
    q += "&_u=.sB";
    q += "&av=" + urlSafe(appVersion);
    q += "&_v=ma1b3";
    return q;
}

std::string GoogleAnalytics::screenHitUrl(std::string_view title) const {
    return commonKeys("appview") + "&cd=" + escaped(title) + "&qt=2500&z=185";
}

std::string GoogleAnalytics::eventHitUrl(std::string_view category, std::string_view action) const {
    return commonKeys("event") + "&ec=" + escaped(category) + "&ea=" + escaped(action) + "&qt=2500&z=185";
}

void GoogleAnalytics::LogScreen(std::string title) { send(screenHitUrl(title)); }

void GoogleAnalytics::LogEvent(std::string titleCat, std::string titleAction) {
    send(eventHitUrl(titleCat, titleAction));
}

// Produces three separate screen hits: the device, the application, then `sentence`. None waits
// for the one before it, so their order of arrival is not fixed.
void GoogleAnalytics::customeEvent(std::string sentence) {
    const std::string device = "Device Model : " + Identity::deviceModel() + " Device Name : " + Identity::deviceName() +
                               "  Device Type :" + Identity::deviceType();
    send(screenHitUrl(device));
    Log::info(device);
    const std::string& name = Identity::productName();
    const std::string& version = Identity::version();
    const std::string& id = Identity::applicationId();
    Log::info(" App name: " + name + "  version: " + version + " Package name: " + id);
    send(screenHitUrl(" App name: " + name + " version: " + version + " Package name: " + id));
    send(screenHitUrl(sentence));
}

void GoogleAnalytics::send(std::string url) {
    // No endpoint: the hit has been built, and goes nowhere.
    if (Settings::get("analyticsEndpoint").empty()) return;
    startSequence(awaitHit(Http::get(url)), "hit");
}

// The pointer is taken by value, so the coroutine's frame shares ownership and keeps the request
// alive across the waits.
Task GoogleAnalytics::awaitHit(std::shared_ptr<Http::Request> request) {
    while (!request->isDone()) co_await nextFrame();
}

void GoogleAnalytics::reflect(Reflect<GoogleAnalytics>& r) {
    r.field("propertyID", &GoogleAnalytics::propertyID)
        .field("bundleID", &GoogleAnalytics::bundleID)
        .field("appName", &GoogleAnalytics::appName)
        .field("appVersion", &GoogleAnalytics::appVersion);
    r.op("LogScreen", &GoogleAnalytics::LogScreen).op("customeEvent", &GoogleAnalytics::customeEvent);
}
