// The device around the game, as the headless back-end stands it in: there is
// no system to hand a link to and no speaker, so links the game opens are
// checked, recorded (tests read them from ApplicationState::openedUrls) and
// logged; the listener volume is only kept, and the screen is a fixed
// 1280x720. Quitting, the network, the pop-ups' answers and the review flow's
// outcome are whatever the runner's input file makes them. The controls are
// named from the bindings in force (engine/PlayerSettings.cpp), as in the
// window, so an input file expects the window's text.
//
// A windowed back-end provides these same functions from its own folder.
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Review.h"
#include "platform/Time.h"

using engine::Engine;

void Application::quit() { Engine::current().app().quitRequested = true; }
bool Application::isNetworkReachable() { return Engine::current().app().networkReachable; }
bool Application::openURL(std::string_view url) {
    std::string why;
    if (!engine::checkLink(url, why)) {
        Log::error("link refused: \"" + std::string(url) + "\": " + why);
        return false;
    }
    Engine::current().app().openedUrls.emplace_back(url);
    Log::info("link opened: " + std::string(url));
    return true;
}
void Application::setSleepTimeout(int s) { Engine::current().app().sleepTimeout = s; }
int Application::sleepTimeout() { return Engine::current().app().sleepTimeout; }
int Application::screenWidth() { return Engine::current().app().screenWidth; }
int Application::screenHeight() { return Engine::current().app().screenHeight; }

float AudioListener::volume() { return Engine::current().app().listenerVolume; }
void AudioListener::setVolume(float v) { Engine::current().app().listenerVolume = clamp01(v); }

// ---- The review flow's stand-in ------------------------------------------------------

namespace {

// Completes on the frame after it was asked for, like a service that answers
// quickly, with the outcome chosen when it was asked for.
class StandInOperation final : public Review::Operation {
public:
    explicit StandInOperation(std::string error) : error_(std::move(error)), readyFrame_(Time::frameCount() + 1) {}
    bool isDone() const override { return Time::frameCount() >= readyFrame_; }
    const std::string& error() const override { return error_; }

private:
    std::string error_;
    std::uint64_t readyFrame_;
};

class StandInClient final : public Review::Client {
public:
    std::shared_ptr<Review::Operation> requestReviewFlow() override {
        return std::make_shared<StandInOperation>(Engine::current().app().platform.reviewRequestError);
    }
    std::shared_ptr<Review::Operation> launchReviewFlow(const Review::Operation& request) override {
        if (!request.isDone() || request.failed()) return std::make_shared<StandInOperation>("InvalidRequest");
        return std::make_shared<StandInOperation>(Engine::current().app().platform.reviewLaunchError);
    }
};

}  // namespace

std::unique_ptr<Review::Client> Review::createClient() { return std::make_unique<StandInClient>(); }
