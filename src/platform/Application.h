// The application around the game: quitting, the network, links, the screen.
#pragma once

#include <string_view>

namespace Application {
void quit();
// A network is reachable by any carrier. Cheap enough to ask every frame: the
// answer is cached by the back-end and refreshed about once a second.
bool isNetworkReachable();
// Opens a link with the system. Only http, https and the store's own scheme
// ("market://details?id=...") are opened; anything else (another scheme, a
// malformed address) is refused with one error line and false. The desktop
// hands the store scheme over as the store's web page; the headless back-end
// records and logs the link instead of opening it.
bool openURL(std::string_view url);
// Seconds before the screen dims; a negative value keeps it awake.
void setSleepTimeout(int seconds);
int sleepTimeout();
int screenWidth();
int screenHeight();
}  // namespace Application
