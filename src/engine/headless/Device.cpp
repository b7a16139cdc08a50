// The device around the game, as the headless back-end stands it in: there is
// no system to hand a link to and no speaker, so links the game opens are
// recorded (tests read them from ApplicationState::openedUrls), the listener
// volume is only kept, and the screen is a fixed 1280x720. Quitting and the
// network are whatever the runner's input file makes them.
//
// A windowed back-end provides these same functions from its own folder.
#include "engine/Engine.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Math.h"

using engine::Engine;

void Application::quit() { Engine::current().app().quitRequested = true; }
bool Application::isNetworkReachable() { return Engine::current().app().networkReachable; }
void Application::openURL(std::string_view url) { Engine::current().app().openedUrls.emplace_back(url); }
void Application::setSleepTimeout(int s) { Engine::current().app().sleepTimeout = s; }
int Application::sleepTimeout() { return Engine::current().app().sleepTimeout; }
int Application::screenWidth() { return Engine::current().app().screenWidth; }
int Application::screenHeight() { return Engine::current().app().screenHeight; }

float AudioListener::volume() { return Engine::current().app().listenerVolume; }
void AudioListener::setVolume(float v) { Engine::current().app().listenerVolume = clamp01(v); }
