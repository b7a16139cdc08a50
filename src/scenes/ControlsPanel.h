// The controls panel: the player's keys, one button for each of the two keys
// of every control (platform/Controls.h), each showing its key. A press on
// one asks for a key: the next key pressed goes there (Backspace leaves the
// place empty), unless another place holds it already; then the message says
// which control has it and nothing changes. A second press on the same
// button stops asking. The main menu's settings and the pause panel both
// open it; every change is in force and saved at once.
#pragma once

#include <string>

#include "platform/Input.h"
#include "platform/Reflect.h"
#include "platform/UI.h"

class ControlsPanel : public Behaviour {
public:
    // The buttons' labels in the order of the controls, two a control: walk
    // forward's first key, its second, walk back's first, ...
    List<Ref<Text>> KeyLabels;
    Ref<Text> Message;  // one line for what just happened; may be left out
    // The texts it writes. {control}, {key} and {holder} stand for the
    // control's name, the key's and the name of the control that holds it.
    std::string emptyText = "-";
    std::string listeningText = "Press a key";
    std::string promptText = "Press a key for {control} (Backspace: none)";
    std::string boundText = "{control}: {key}";
    std::string clearedText = "{control}: no key";
    std::string refusedText = "{key} is already bound to {holder}";
    std::string defaultsText = "Every key is back as it came";

    // Asks for the key of place `index` (control × 2 + which of its two).
    void Listen(int index);
    void RestoreDefaults();

    static void reflect(Reflect<ControlsPanel>& r);

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void show();
    void take(KeyCode key);
    void say(const std::string& text, std::string_view control, std::string_view key = {},
             std::string_view holder = {});

    int listening_ = -1;  // the place asked for, or -1
};
