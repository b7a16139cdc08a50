/*
 * Turns a flat button index into a control and one of its key slots, then asks Controls for the
 * next key to put there. Listen() starts or ends the asking, update() polls for the answer, and
 * take() binds it and reports the outcome through say(). They share listening_, the place waiting
 * for a key. show() redraws the labels from it and the current bindings, so it must run after
 * either changes while the panel is open.
 */
#include "scenes/ControlsPanel.h"

#include <cctype>

#include "platform/Controls.h"
#include "platform/Log.h"

namespace {

constexpr int kPlaces = kControlCount * kKeysPerControl;

// With two keys a control, place 5 is control 5 / 2 = 2, slot 5 % 2 = 1.
Control controlAt(int place) { return static_cast<Control>(place / kKeysPerControl); }
int slotAt(int place) { return place % kKeysPerControl; }

// The search resumes after the inserted text, so a replacement that contains the marker is not
// replaced again. The marker must not be empty.
void replaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

void ControlsPanel::onEnable() {
    listening_ = -1;
    if (Message) Message->setText("");
    show();
}

// Closed while asking: the key goes nowhere.
void ControlsPanel::onDisable() {
    if (listening_ >= 0) Controls::stopListening();
    listening_ = -1;
}

void ControlsPanel::Listen(int index) {
    if (index < 0 || index >= kPlaces) {
        Log::error("ControlsPanel: no key place " + std::to_string(index) + " (0 to " + std::to_string(kPlaces - 1) +
                   ")");
        return;
    }
    if (index == listening_) {
        Controls::stopListening();
        listening_ = -1;
        if (Message) Message->setText("");
    } else {
        // Also reached when another place was waiting: the asking then moves to this one.
        Controls::listen();
        listening_ = index;
        say(promptText, Controls::label(controlAt(index)));
    }
    show();
}

void ControlsPanel::RestoreDefaults() {
    if (listening_ >= 0) Controls::stopListening();
    listening_ = -1;
    Controls::restoreDefaults();
    say(defaultsText, {});
    show();
}

void ControlsPanel::update() {
    if (listening_ < 0) return;
    // The key is looked at before listening(), so one that arrives as the asking ends still
    // counts.
    if (const KeyCode key = Controls::heard(); key != KeyCode::None) take(key);
    else if (!Controls::listening()) {
        // Something else asked for a key meanwhile, or stopped asking.
        listening_ = -1;
        show();
    }
}

void ControlsPanel::take(KeyCode key) {
    const Control control = controlAt(listening_);
    const int slot = slotAt(listening_);
    // Cleared after the place is split into control and slot, but before show(), which would
    // otherwise still write the prompt on this button.
    listening_ = -1;
    const std::string_view name = Controls::label(control);
    if (key == KeyCode::Backspace) {
        Controls::bind(control, slot, KeyCode::None);
        say(clearedText, name);
    } else if (Control holder; !Controls::bind(control, slot, key, &holder)) {
        say(refusedText, name, Controls::keyLabel(key), Controls::label(holder));
    } else {
        say(boundText, name, Controls::keyLabel(key));
    }
    show();
}

void ControlsPanel::say(const std::string& text, std::string_view control, std::string_view key,
                        std::string_view holder) {
    if (!Message) return;
    std::string line = text;
    replaceAll(line, "{control}", control);
    replaceAll(line, "{key}", key);
    replaceAll(line, "{holder}", holder);
    // A text may open with a control's name: "{control}: {key}" with "jump" and "W" becomes "Jump:
    // W". The unsigned char cast matters because toupper is undefined for negative char values.
    if (!line.empty()) line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    Message->setText(line);
}

void ControlsPanel::show() {
    // The scene may list fewer or more labels than there are places; the surplus on either side is
    // ignored.
    const std::size_t n = std::min<std::size_t>(KeyLabels.size(), kPlaces);
    for (std::size_t i = 0; i < n; ++i) {
        const int place = static_cast<int>(i);
        const std::string_view key = Controls::keyLabel(Controls::key(controlAt(place), slotAt(place)));
        KeyLabels[i]->setText(place == listening_ ? std::string_view(listeningText)
                              : key.empty()       ? std::string_view(emptyText)
                                                  : key);
    }
}

void ControlsPanel::reflect(Reflect<ControlsPanel>& r) {
    r.field("KeyLabels", &ControlsPanel::KeyLabels)
        .field("Message", &ControlsPanel::Message)
        .field("emptyText", &ControlsPanel::emptyText)
        .field("listeningText", &ControlsPanel::listeningText)
        .field("promptText", &ControlsPanel::promptText)
        .field("boundText", &ControlsPanel::boundText)
        .field("clearedText", &ControlsPanel::clearedText)
        .field("refusedText", &ControlsPanel::refusedText)
        .field("defaultsText", &ControlsPanel::defaultsText);
    r.op("Listen", &ControlsPanel::Listen).op("RestoreDefaults", &ControlsPanel::RestoreDefaults);
}
