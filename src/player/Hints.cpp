/*
 * Polls the scene each frame and turns what it finds into on-screen help and pause events.
 * HintLine::update packs the possible actions into a bit mask and calls write only when the mask,
 * the button's label or the bindings version differs from what write last recorded. ControlsList
 * uses the same version check for its own text. Crosshair and PauseKey keep no record of earlier
 * frames and read the live objects anew each time.
 */
#include "player/Hints.h"

#include <cctype>
#include <initializer_list>

#include "core/GameManager.h"
#include "platform/Controls.h"
#include "platform/Input.h"
#include "platform/Object.h"
#include "player/Look.h"
#include "player/PlayerMovement.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/SyrgicalMovingTools.h"

namespace {

// What the player can do now, one bit each.
// kGuide: a tool moves to the pointer while the guide button is held (the
// heart and liver's scissors); kSteer: a tool follows the pointer on its own
// (the seven organs' scissors), so holding a button would be a wrong lesson.
enum : std::uint32_t { kWalk = 1, kLook = 2, kGuide = 4, kAction = 8, kPause = 16, kSteer = 32 };

constexpr std::string_view kSeparator = "  |  ";

// Room for every part at once with a long label; a longer label grows it once.
constexpr std::size_t kLineCapacity = 256, kLabelCapacity = 64;

template <class T>
Ref<T> live() {
    // Only the first T found is tested. If that one is switched off the result is null, and no
    // other T is searched for, so callers need just one null check.
    Ref<T> found = World::findFirst<T>();
    return found && found->isActiveAndEnabled() ? found : Ref<T>();
}

// The two checks are independent, not a choice: with both kinds of tool in use the result is 32 +
// 4 = 36, and the line shows both guide parts.
std::uint32_t toolControl() {
    std::uint32_t can = 0;
    if (Ref<OperationHandlerScript> ops = live<OperationHandlerScript>(); ops && ops->useTool) can |= kSteer;
    if (Ref<SyrgicalMovingTools> heart = live<SyrgicalMovingTools>(); heart && heart->useTool) can |= kGuide;
    return can;
}

void append(std::string& to, std::initializer_list<std::string_view> parts) {
    // The separator goes in front of a part, and only when something is already there, so write
    // can leave out any part without a stray separator at either end.
    if (!to.empty()) to += kSeparator;
    for (std::string_view p : parts) to += p;
}

void capitalise(std::string& s, std::size_t at) {
    // std::toupper is undefined for negative values, hence the cast through unsigned char. An
    // index past the end is ignored, which covers an empty line.
    if (at < s.size()) s[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[at])));
}

}  // namespace

// ---- HintLine -------------------------------------------------------------------------

void HintLine::awake() {
    line_.reserve(kLineCapacity);
    shownLabel_.reserve(kLabelCapacity);
    // The label's text keeps its capacity from here on: later lines fit.
    line_.assign(kLineCapacity, ' ');
    Line->setText(line_);
    // clear keeps the reserved capacity, so write can refill the buffer without allocating as long
    // as the line fits.
    line_.clear();
    Line->setText(line_);
}

void HintLine::update() {
    std::uint32_t can = kPause;
    if (Ref<GameManager> manager = GameManager::Instance()) {
        if (Ref<PlayerMovement> walker = manager->PlayerInstance(); walker && walker->isActiveAndEnabled()) {
            if (walker->shouldMove) can |= kWalk;
            if (walker->shouldMouseMove) can |= kLook;
        }
    }
    can |= toolControl();
    std::string_view label;
    if (ActionButton && ActionButton->isActiveAndEnabled() && ActionButton->interactable) {
        can |= kAction;
        if (Ref<Text> text = ActionButton->getComponent<Text>()) label = text->text();
    }
    // The mask is at most 63 while shown_ starts with all bits set, so the first update writes
    // even with no label. Walk and look alone give 16 + 1 + 2 = 19; when look is withdrawn the
    // mask drops to 17 and the line is rebuilt.
    if (can != shown_ || label != shownLabel_ || Controls::version() != keys_) write(can, label);
}

void HintLine::write(std::uint32_t can, std::string_view label) {
    shown_ = can;
    keys_ = Controls::version();
    // label is only a view of the button's text, so the characters are copied here for the next
    // frame's comparison.
    shownLabel_.assign(label);
    line_.clear();
    // An action the player left without a key is not offered.
    if (can & kWalk) {
        if (const std::string_view walk = Input::bindingName(Action::Walk); !walk.empty()) append(line_, {walk, " to walk"});
        if (const std::string_view jump = Input::bindingName(Action::Jump); !jump.empty()) append(line_, {jump, " to jump"});
    }
    if (can & kLook) append(line_, {"move the ", Input::bindingName(Action::Look), " to look"});
    if (can & kSteer) append(line_, {"move the mouse to guide"});
    if (can & kGuide) append(line_, {"hold the ", Input::bindingName(Action::Guide), " to guide"});
    if (can & kAction) {
        // The label is empty when the button has no Text component as well as when its text is
        // blank.
        if (label.empty()) append(line_, {"click the button"});
        else append(line_, {"click \"", label, "\""});
    }
    if (const std::string_view pause = Input::bindingName(Action::Pause); !pause.empty())
        append(line_, {pause, " to pause"});
    // Done last, because which part comes first depends on the mask and the bindings. With every
    // offered action unbound the line is empty and stays so.
    capitalise(line_, 0);
    Line->setText(line_);
}

void HintLine::reflect(Reflect<HintLine>& r) {
    r.field("Line", &HintLine::Line).field("ActionButton", &HintLine::ActionButton);
}

// ---- Crosshair ------------------------------------------------------------------------

void Crosshair::update() {
    Ref<Raycast> ray = live<Raycast>();
    const bool aiming = ray && ray->isRayCastingAllowed && !ray->castingState().empty();
    // Compared first, so setActive is called only on a change and not every frame.
    if (Mark->activeSelf() != aiming) Mark->setActive(aiming);
}

void Crosshair::reflect(Reflect<Crosshair>& r) { r.field("Mark", &Crosshair::Mark); }

// ---- PauseKey -------------------------------------------------------------------------

void PauseKey::update() {
    const std::string_view pause = inputsOf(Action::Pause).button;
    if (!Input::getButtonDown(pause) && !TouchInput::getButtonDown(pause)) return;
    // The press does not switch Panel itself. The scene's listeners have to open and close it, or
    // the next press would fire the same event again. A panel under an inactive parent counts as
    // closed.
    if (Panel->activeInHierarchy()) OnResume.invoke();
    else OnPause.invoke();
}

void PauseKey::reflect(Reflect<PauseKey>& r) {
    r.field("Panel", &PauseKey::Panel).field("OnPause", &PauseKey::OnPause).field("OnResume", &PauseKey::OnResume);
}

// ---- ControlsList ---------------------------------------------------------------------

void ControlsList::onEnable() { write(); }

// The keys can change while the list shows (the controls panel over it).
void ControlsList::update() {
    // onEnable writes without this check, so a change made while the list was off is picked up
    // when it is switched on.
    if (Controls::version() != keys_) write();
}

void ControlsList::write() {
    keys_ = Controls::version();
    struct Row {
        Action action;
        std::string_view does;
    };
    static constexpr Row kRows[] = {{Action::Walk, "walk"},
                                    {Action::Jump, "jump"},
                                    {Action::Look, "look around"},
                                    {Action::Guide, "guide the tool"},
                                    {Action::Pause, "pause and resume"}};
    std::string text;
    for (const Row& row : kRows) {
        if (!text.empty()) text += '\n';
        // Remembers where this row begins so that its first letter can be raised once the row is
        // complete: an unbound jump reads "No key: jump".
        const std::size_t start = text.size();
        const std::string_view name = Input::bindingName(row.action);
        text += name.empty() ? std::string_view("no key") : name;
        text += ": ";
        text += row.does;
        capitalise(text, start);
    }
    Lines->setText(text);
}

void ControlsList::reflect(Reflect<ControlsList>& r) { r.field("Lines", &ControlsList::Lines); }
