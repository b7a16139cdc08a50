// The native pop-ups: rate-us, yes/no and a one-button message. One pop-up is
// shown at a time; the player's press closes it, the facility does what the
// press means (the rate button opens the store link, yes opens the address)
// and then reports the result code to every listener of that pop-up kind.
//
// Headless, the input file answers (`dialog answer N`); the desktop draws an
// in-game modal panel with the game's own widgets.
#pragma once

#include <string_view>

#include "platform/Handle.h"

namespace Dialogs {

enum Result : int { OK = 0, YES = 1, NO = 2, RATED = 3, REMIND = 4, DECLINED = 5, CLOSED = 6, RatedHere = 7 };
enum class Kind { Rate, Dialog, Message };

void showRate(std::string_view title, std::string_view message, std::string_view rateLabel, std::string_view laterLabel,
              std::string_view noLabel, std::string_view storeLink);
void showDialog(std::string_view title, std::string_view message, std::string_view yesLabel, std::string_view noLabel,
                std::string_view url);
void showMessage(std::string_view title, std::string_view message, std::string_view okLabel);

// The result of a closed pop-up goes to `fn(owner, code)` while `owner` lives.
// A second subscription of the same owner to the same kind replaces the first.
using Completion = void (*)(EngineObject& owner, int code);
void subscribe(Kind kind, const EngineObject& owner, Completion fn);
void unsubscribe(Kind kind, const EngineObject& owner);

// Whether a pop-up is on the screen, and its title (empty when none).
bool isOpen();
std::string_view openTitle();

}  // namespace Dialogs
