// What the engine keeps for the platform services that are not the scene: the
// open pop-up and its listeners, the review stand-in's outcome, the advert
// SDK's privacy flags and the build settings. Shared by every back-end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Handle.h"

namespace engine {

struct DialogState {
    struct Open {
        Dialogs::Kind kind = Dialogs::Kind::Message;
        std::string title, message, link;  // link: the store link or the yes address
        std::vector<std::string> labels;   // the buttons, in order
    };
    bool open = false;
    Open shown;
    struct Listener {
        Dialogs::Kind kind;
        Handle owner;
        Dialogs::Completion fn;
    };
    std::vector<Listener> listeners;
};

struct HouseAds;  // the advertising SDK's stand-in (engine/ads/HouseAds.h)

struct PlatformState {
    DialogState dialog;
    // The review stand-in: "NoError", or the error name the next request
    // (or launch) ends with.
    std::string reviewRequestError = "NoError";
    std::string reviewLaunchError = "NoError";
    bool consentSet = false, consent = false;
    bool ageSet = false, ageRestricted = false;
    std::vector<std::pair<std::string, std::string>> settings;  // filled from the defaults, then the file
    std::shared_ptr<HouseAds> ads;  // made on first use
};

class Engine;

// The address to hand to the system for a link, or false with the reason.
// http and https pass as they are; the store scheme becomes `storeWebPage`
// followed by the application id.
bool resolveLink(std::string_view url, std::string_view storeWebPage, std::string& address, std::string& why);
// Whether the link may be opened at all (resolveLink without the mapping).
bool checkLink(std::string_view url, std::string& why);

// Reads the settings file over the built-in defaults. A missing or malformed
// file, or a value that is not text, is one error line naming the file and
// the line; the defaults then stand (for a bad value, that key's default).
void loadSettings(Engine& engine, const std::string& path);
void resetSettings(Engine& engine);
// Whether `value` may stand for the setting `key` (a known key; for an advert
// number, one the house network can use), with the reason when not.
bool checkSetting(std::string_view key, std::string_view value, std::string& why);
// Sets one setting over what the file gave (an input file's `setting` line);
// the value has passed checkSetting.
void setSetting(Engine& engine, std::string_view key, std::string_view value);

// Presses button `button` (1 = the first) of the open pop-up. False, with the
// reason, when none is open or it has no such button.
bool answerDialog(Engine& engine, int button, std::string& why);

}  // namespace engine
