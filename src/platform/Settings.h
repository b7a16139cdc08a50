// Build settings: links, the store's id, the product's name (and later the
// advert and analytics settings), read once at start-up from the settings
// file. A key the file does not give has its built-in default.
#pragma once

#include <string>
#include <string_view>

namespace Settings {

// The value of a setting; an unknown key is the empty text.
const std::string& get(std::string_view key);

// The built-in defaults, key by key, in the order of the settings table.
struct Default {
    const char* key;
    const char* value;
};
inline constexpr Default kDefaults[] = {
    {"productName", "Surgeon"},
    {"storeId", "com.vantrell.surgeon"},
    {"storeLink", "market://details?id=com.vantrell.surgeon"},
    {"storeWebPage", "https://play.google.com/store/apps/details?id="},
    {"appleId", "123456789"},
    {"makerWebPage", "https://vantrell.example/"},
    {"privacyPolicy", "https://vantrell.example/privacy"},
    {"moreGames", "https://play.google.com/store/apps/developer?id=Vantrell"},
    {"reviewError", "NoError"},
    // The window's mouse: how far a pixel of motion turns the view, and
    // whether the on-screen touch controls are drawn for mouse use.
    {"mouseSensitivity", "1"},
    {"touchControls", "off"},
    // Measurement-protocol hits: scheme and host of the collection service
    // (empty: no hit leaves the machine) and the property id sent as tid.
    {"analyticsEndpoint", ""},
    {"analyticsPropertyId", ""},
    // Adverts. An empty unit or platform keeps the manager's scene data; the key is a secret.
    {"adsSdkKey", ""},
    {"adsPlatform", ""},
    {"adsInterstitialUnit", ""},
    {"adsRewardedUnit", ""},
    {"adsBannerUnit", ""},
    {"adsMRecUnit", ""},
    {"adsAppOpenUnit", ""},
    {"adsCatalogue", "ads/catalogue.jsonc"},  // under the content root
    {"adsInterstitialFill", "1"},
    {"adsRewardedFill", "1"},
    {"adsBannerFill", "1"},
    {"adsMRecFill", "1"},
    {"adsAppOpenFill", "1"},
    {"adsInterstitialLatency", "0.5"},
    {"adsRewardedLatency", "0.5"},
    {"adsBannerLatency", "0.5"},
    {"adsMRecLatency", "0.5"},
    {"adsAppOpenLatency", "0.5"},
    {"adsInterstitialCloseAfter", "5"},
    {"adsRewardedCloseAfter", "5"},
    {"adsAppOpenCloseAfter", "3"},
    {"adsBannerRefresh", "0"},
    {"adsMRecRefresh", "0"},
    // The house network's pacing: real seconds between two full-screen
    // adverts, and from a state folder's first run to its first one.
    {"adsFullscreenInterval", "0"},
    {"adsGraceSeconds", "0"},
    {"adsFailures", ""},
};

}  // namespace Settings
