// Measurement-protocol hits: screen views and events sent as one HTTP GET
// each, all data in the query string, sent and forgotten. Scene events call
// its operations. With the setting "analyticsEndpoint" empty, every hit is
// built and dropped without touching the network.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Http.h"
#include "platform/Reflect.h"

class GoogleAnalytics : public Behaviour {
public:
    // Empty in scene data: the setting "analyticsPropertyId" is used.
    std::string propertyID;
    std::string bundleID;
    std::string appName;
    std::string appVersion;
    static inline Ref<GoogleAnalytics> instance;

    void LogScreen(std::string title);
    void LogEvent(std::string titleCat, std::string titleAction);
    void customeEvent(std::string sentence);

    // The hits' URLs (the endpoint, "/collect?" and the query).
    std::string screenHitUrl(std::string_view title) const;
    std::string eventHitUrl(std::string_view category, std::string_view action) const;

    static void reflect(Reflect<GoogleAnalytics>& r);

protected:
    void awake() override;
    void start() override;

private:
    std::string screenRes;
    std::string clientID;

    std::string commonKeys(std::string_view hitType) const;
    void send(std::string url);
    Task awaitHit(std::shared_ptr<Http::Request> request);
};

namespace analyticsHits {
// The protocol's escaping of a text value: "+" for a space, "%" and two
// lowercase hex digits for reserved and non-printable bytes.
std::string escaped(std::string_view text);
// The values the protocol inserts unchanged, kept from breaking the URL: only
// bytes that would end or split the query are written as "%xx".
std::string urlSafe(std::string_view text);
}  // namespace analyticsHits
