/*
 * Turns the table of keys per control into input values, duplicate checks and on-screen key names.
 * A key event from an input file is traced from key to control with holderOf, from control to
 * action input with inputOf, and its value is then worked out afresh from the keys held. The names
 * shown to the player are read from the same table, so they follow a rebinding. While a control
 * listens for a new key, the hear functions take the first key offered and end the listening. That
 * state lives in InputState, while the table is passed in and never changed here.
 */
#include "engine/Bindings.h"

#include <initializer_list>

#include "engine/Engine.h"

namespace engine {
namespace {

using K = KeyCode;

// Slots not set here keep the zero value Bindings gives them.
Bindings makeDefaults() {
    Bindings b;
    b.at(Control::WalkForward, 0) = K::W;
    b.at(Control::WalkForward, 1) = K::UpArrow;
    b.at(Control::WalkBack, 0) = K::S;
    b.at(Control::WalkBack, 1) = K::DownArrow;
    b.at(Control::WalkLeft, 0) = K::A;
    b.at(Control::WalkLeft, 1) = K::LeftArrow;
    b.at(Control::WalkRight, 0) = K::D;
    b.at(Control::WalkRight, 1) = K::RightArrow;
    b.at(Control::Jump, 0) = K::Space;
    b.at(Control::Pause, 0) = K::Escape;
    return b;
}

// An empty slot holds None and must never count as held, whatever the array has at that index.
bool held(const HeldKeys& keys, KeyCode k) { return k != K::None && keys[static_cast<int>(k)]; }

// The first key of the control, else its second.
KeyCode firstKey(const Bindings& b, Control c) { return b.at(c, 0) != K::None ? b.at(c, 0) : b.at(c, 1); }

// Four directions as one name: "WASD" when each is a one-letter key, else
// their labels with slashes; a direction without a key is "?". Empty when
// none of them has a key.
std::string fourKeys(const Bindings& b, std::initializer_list<Control> order) {
    // A missing key has an empty label, whose size is not 1, so one gap is enough to switch the
    // whole name to slashes: W, none, S, D reads "W/?/S/D".
    bool any = false, short_ = true;
    for (Control c : order) {
        const std::string_view l = Controls::keyLabel(firstKey(b, c));
        any = any || !l.empty();
        short_ = short_ && l.size() == 1;
    }
    if (!any) return {};
    std::string name;
    for (Control c : order) {
        const std::string_view l = Controls::keyLabel(firstKey(b, c));
        if (!short_ && !name.empty()) name += '/';
        name += l.empty() ? std::string_view("?") : l;
    }
    return name;
}

}  // namespace

const Bindings& defaultBindings() {
    static const Bindings kDefaults = makeDefaults();
    return kDefaults;
}

// Searches in control order, then slot order, and returns the first match. When it returns false,
// holder is left unset, so callers must test the result before reading it.
bool holderOf(const Bindings& b, KeyCode key, Control& holder, const Control* except, int slot) {
    if (key == K::None) return false;
    for (int c = 0; c < kControlCount; ++c)
        for (int s = 0; s < kKeysPerControl; ++s) {
            // Skips just the one slot, not the whole control, so a key put in both slots of one
            // control is still found.
            if (except && static_cast<int>(*except) == c && s == slot) continue;
            if (b.keys[c][s] == key) {
                holder = static_cast<Control>(c);
                return true;
            }
        }
    return false;
}

bool firstDuplicate(const Bindings& b, KeyCode& key, Control& first, Control& second) {
    for (int c = 0; c < kControlCount; ++c)
        for (int s = 0; s < kKeysPerControl; ++s) {
            const KeyCode k = b.keys[c][s];
            const auto self = static_cast<Control>(c);
            Control other;
            // Leaves out the slot being looked at, or every key would be its own duplicate. With
            // one key on WalkForward and Jump, the scan stands at WalkForward and finds Jump, and
            // the swap below puts WalkForward first.
            if (k == K::None || !holderOf(b, k, other, &self, s)) continue;
            key = k;
            first = other;
            second = self;
            // The earlier of the two first, as a reader of the file meets them.
            if (static_cast<int>(first) > static_cast<int>(second)) std::swap(first, second);
            return true;
        }
    return false;
}

ControlInput inputOf(Control c) {
    const ActionInputs& walk = inputsOf(Action::Walk);
    const ActionInputs& look = inputsOf(Action::Look);
    switch (c) {
        case Control::WalkForward: return {Action::Walk, walk.y, 1};
        case Control::WalkBack: return {Action::Walk, walk.y, -1};
        case Control::WalkLeft: return {Action::Walk, walk.x, -1};
        case Control::WalkRight: return {Action::Walk, walk.x, 1};
        case Control::LookUp: return {Action::Look, look.y, 1};
        case Control::LookDown: return {Action::Look, look.y, -1};
        case Control::LookLeft: return {Action::Look, look.x, -1};
        case Control::LookRight: return {Action::Look, look.x, 1};
        case Control::Jump: return {Action::Jump, inputsOf(Action::Jump).button, 0};
        case Control::Guide: return {Action::Guide, inputsOf(Action::Guide).button, 0};
        case Control::Pause: return {Action::Pause, inputsOf(Action::Pause).button, 0};
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new control lacks a case.
    return {Action::Pause, inputsOf(Action::Pause).button, 0};
}

bool anyKeyHeld(const Bindings& b, const HeldKeys& keys, Control c) {
    for (int s = 0; s < kKeysPerControl; ++s)
        if (held(keys, b.at(c, s))) return true;
    return false;
}

float keyAxis(const Bindings& b, const HeldKeys& keys, Control plus, Control minus) {
    const int v = (anyKeyHeld(b, keys, plus) ? 1 : 0) - (anyKeyHeld(b, keys, minus) ? 1 : 0);
    return static_cast<float>(v);
}

// Expects in.keys to hold the change already, since the event itself carries no up or down.
// Working from the held keys means that letting go of W while the up arrow is still down keeps the
// walk at 1.
void feedKeyAction(InputState& in, const Bindings& b, KeyCode key) {
    Control c;
    if (!holderOf(b, key, c)) return;
    const ControlInput fed = inputOf(c);
    InputSource* sources[] = {&in, &in.touch};
    // Buttons must leave here: the partner table below has entries for the eight axis controls
    // only.
    if (fed.sign == 0) {
        const bool down = anyKeyHeld(b, in.keys, c);
        for (InputSource* s : sources) s->setButton(fed.input, down);
        return;
    }
    // The control's partner pulls the same axis the other way.
    static constexpr Control kPartner[] = {Control::WalkBack, Control::WalkForward, Control::WalkRight,
                                           Control::WalkLeft, Control::LookDown, Control::LookUp,
                                           Control::LookRight, Control::LookLeft};
    // Indexed by the control's number, so the enum must begin with the four walk and four look
    // controls in the order of the table.
    const Control partner = kPartner[static_cast<int>(c)];
    // keyAxis wants the positive control first. For WalkBack, with sign -1, the partner
    // WalkForward takes that place, so S alone gives -1 and both together give 0.
    const float v = fed.sign > 0 ? keyAxis(b, in.keys, c, partner) : keyAxis(b, in.keys, partner, c);
    for (InputSource* s : sources) s->setAxis(fed.input, v);
}

void nameActions(const Bindings& b, std::string (&names)[kActionCount]) {
    using C = Control;
    // Forward, left, back, right is the order that spells "WASD".
    names[static_cast<int>(Action::Walk)] = fourKeys(b, {C::WalkForward, C::WalkLeft, C::WalkBack, C::WalkRight});
    std::string& look = names[static_cast<int>(Action::Look)];
    look = "mouse";
    if (std::string keys = fourKeys(b, {C::LookUp, C::LookLeft, C::LookDown, C::LookRight}); !keys.empty())
        look += " or " + keys;
    std::string& guide = names[static_cast<int>(Action::Guide)];
    guide = "left button";
    if (const KeyCode k = firstKey(b, C::Guide); k != K::None) guide += " or " + std::string(Controls::keyLabel(k));
    names[static_cast<int>(Action::Jump)] = Controls::keyLabel(firstKey(b, C::Jump));
    names[static_cast<int>(Action::Pause)] = Controls::keyLabel(firstKey(b, C::Pause));
}

// ---- Listening ---------------------------------------------------------------------

bool hearFileKey(InputState& in, KeyCode key) {
    if (!in.listen.on || key == K::None) return false;
    // Ends the listening with the first key, so the next key-down is handled as usual.
    in.listen.on = false;
    in.listen.heard = key;
    in.listen.thisFrame = key;
    return true;
}

void hearHeldKeys(InputState& in, HeldKeys& keys) {
    InputState::KeyListen& l = in.listen;
    // Starts at 1 to pass over index 0, which is not treated as a key.
    for (int k = 1; k < InputSource::kKeys; ++k) {
        if (l.held[k]) {
            // Out of the game's sight until it is let go.
            if (!keys[k]) l.held[k] = false;
            keys[k] = false;
            continue;
        }
        // A key held since before the listening began is not the answer.
        if (l.on && keys[k] && !in.keysBefore[k]) {
            // Cleared inside the loop, so when two keys go down in the same frame the
            // lower-numbered one is taken and the other reaches the game.
            l.on = false;
            l.heard = l.thisFrame = static_cast<KeyCode>(k);
            // Remembered so that later calls hide the key until its release; otherwise the press
            // that chose a binding would also act in the game.
            l.held[k] = true;
            keys[k] = false;
        }
    }
}

}  // namespace engine
