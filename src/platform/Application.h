// The application around the game: quitting, the network, links, the screen.
#pragma once

#include <string_view>

namespace Application {
void quit();
bool isNetworkReachable();
// Opens a link with the system; the headless back-end records it instead.
void openURL(std::string_view url);
// Seconds before the screen dims; a negative value keeps it awake.
void setSleepTimeout(int seconds);
int sleepTimeout();
int screenWidth();
int screenHeight();
}  // namespace Application
