/*
 * Connects panel widgets and small scene helpers to stored preferences and platform services. The
 * panels follow one pattern: onEnable() fills the widgets from what is stored or in force, and a
 * press or change writes the new value back. Filling a widget can raise the same event as the
 * player's hand, so PlayerSettingsPanel marks that time with showing_. The other behaviours stand
 * alone and share no state with one another beyond the preference store and the platform.
 */
#include "scenes/SettingsPanel.h"

#include <cstdio>

#include "core/Store.h"
#include "platform/AdConsent.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PlayerSettings.h"
#include "platform/PreferenceStore.h"
#include "platform/Quality.h"

// ---- Setting -------------------------------------------------------------------

void Setting::GraphicSetting() {
    const int choice = DropDown->value();
    Log::info(std::to_string(choice));
    // Two keys work together: Graphic set to 1 says that a choice was confirmed, Graphics holds
    // the choice. onEnable() uses the second only when the first is 1, so both must be written.
    preferences().setInt(StoreKeys::Graphic, 1);
    preferences().setInt(StoreKeys::Graphics, choice);
    // The choice is in force at once, not only from the next game scene.
    Quality::setLevel(choice);
    Panel->setActive(false);
}

void Setting::onEnable() {
    Dropdown& list = *DropDown;
    const int stored = preferences().getInt(StoreKeys::Graphics);
    const bool confirmed = preferences().getInt(StoreKeys::Graphic) == 1;
    // With three entries a stored 2 can be shown, while 3 or a negative number falls back to the
    // default level instead of selecting an entry that does not exist.
    const bool listed = stored >= 0 && static_cast<std::size_t>(stored) < list.options.size();
    list.setValue(confirmed && listed ? stored : Quality::kDefaultLevel);
}

void Setting::reflect(Reflect<Setting>& r) {
    r.field("DropDown", &Setting::DropDown).field("Panel", &Setting::Panel);
    r.op("GraphicSetting", &Setting::GraphicSetting);
}

// ---- FirstTimeSetting -------------------------------------------------------------

void FirstTimeSetting::start() {
    // The first run stores 1 and leaves the object showing; later runs find the 1 and hide it. Any
    // other stored value changes nothing.
    const int seen = preferences().getInt(StoreKeys::FirstTime);
    if (seen == 0)
        preferences().setInt(StoreKeys::FirstTime, 1);
    else if (seen == 1)
        object().setActive(false);
}

void FirstTimeSetting::reflect(Reflect<FirstTimeSetting>&) {}

// ---- AudioManager -------------------------------------------------------------------

void AudioManager::SetVolumeAllAudio(float volume) {
    for (std::size_t i = 0; i < AllAudio.size(); ++i) AllAudio[i]->volume = volume;
}

// True calls play() on every source in the list, whether or not it was playing before the pause.
void AudioManager::PauseAndResumeAllAudio(bool state) {
    for (std::size_t i = 0; i < AllAudio.size(); ++i) {
        if (state)
            AllAudio[i]->play();
        else
            AllAudio[i]->pause();
    }
}

void AudioManager::reflect(Reflect<AudioManager>& r) {
    r.field("AllAudio", &AudioManager::AllAudio);
    r.op("SetVolumeAllAudio", &AudioManager::SetVolumeAllAudio)
        .op("PauseAndResumeAllAudio", &AudioManager::PauseAndResumeAllAudio);
}

// ---- AudioToggle ----------------------------------------------------------------------

void AudioToggle::onEnable() { show(AudioListener::volume() > 0); }

// soundToggle holds the state before the press. Unmuting sets full volume, not the earlier one: a
// listener at 0.4 shows as on, and two presses take it to 0 and then to 1.
void AudioToggle::Toggle() {
    if (soundToggle) {
        show(false);
        AudioListener::setVolume(0);
    } else {
        show(true);
        AudioListener::setVolume(1);
    }
}

// Sets the look and the flag but leaves the volume alone, so onEnable() can call it without
// changing the sound. The sprite list needs both entries.
void AudioToggle::show(bool on) {
    ToggleButton->getComponent<Image>()->setSprite(ToggleButtonSprite[on ? 1 : 0]);
    soundToggle = on;
}

void AudioToggle::reflect(Reflect<AudioToggle>& r) {
    r.field("ToggleButton", &AudioToggle::ToggleButton)
        .field("ToggleButtonSprite", &AudioToggle::ToggleButtonSprite)
        .field("soundToggle", &AudioToggle::soundToggle);
    r.op("Toggle", &AudioToggle::Toggle);
}

// ---- internetChecker ---------------------------------------------------------------------

void internetChecker::update() {
    const bool offline = !Application::isNetworkReachable();
    // Compares first, so setActive() is called only when the connection state and the alert
    // disagree.
    if (AlertCanvas->activeSelf() != offline) AlertCanvas->setActive(offline);
}

void internetChecker::Quit() { Application::quit(); }

void internetChecker::reflect(Reflect<internetChecker>& r) {
    r.field("AlertCanvas", &internetChecker::AlertCanvas);
    r.op("Quit", &internetChecker::Quit);
}

// ---- GoAwayAtEscapeKey -------------------------------------------------------------------

void GoAwayAtEscapeKey::update() {
    if (Input::getKeyUp(KeyCode::Escape)) object().setActive(false);
}

void GoAwayAtEscapeKey::reflect(Reflect<GoAwayAtEscapeKey>&) {}

// ---- ConsentSetting ------------------------------------------------------------------------

void ConsentSetting::onEnable() { show(); }

void ConsentSetting::show() {
    if (!StateText) return;
    const int stored = preferences().getInt(StoreKeys::UserConsent);
    // 1 is given and 2 is refused; any other value reads as not asked yet.
    StateText->setText(stored == 1 ? givenText : stored == 2 ? refusedText : notAskedText);
}

void ConsentSetting::answer(bool given) {
    // Checked before anything else, so a child-directed build reaches neither the advert flags nor
    // the store.
    if (IsChildDirected) {
        Log::info("ad consent: not asked in a child-directed build");
        return;
    }
    AdConsent::setHasUserConsent(given);
    AdConsent::setIsAgeRestrictedUser(false);
    // A refusal is stored as 2 and not 0, which keeps it apart from a question never answered. The
    // store is written before show(), which reads the answer back from it.
    preferences().setInt(StoreKeys::UserConsent, given ? 1 : 2);
    show();
}

void ConsentSetting::GiveConsent() { answer(true); }
void ConsentSetting::WithdrawConsent() { answer(false); }
void ConsentSetting::ToggleConsent() { answer(preferences().getInt(StoreKeys::UserConsent) != 1); }

void ConsentSetting::reflect(Reflect<ConsentSetting>& r) {
    r.field("IsChildDirected", &ConsentSetting::IsChildDirected)
        .field("StateText", &ConsentSetting::StateText)
        .field("givenText", &ConsentSetting::givenText)
        .field("refusedText", &ConsentSetting::refusedText)
        .field("notAskedText", &ConsentSetting::notAskedText);
    r.op("GiveConsent", &ConsentSetting::GiveConsent)
        .op("WithdrawConsent", &ConsentSetting::WithdrawConsent)
        .op("ToggleConsent", &ConsentSetting::ToggleConsent);
}

// ---- PlayerSettingsPanel ---------------------------------------------------------------------

void PlayerSettingsPanel::onEnable() { show(); }

void PlayerSettingsPanel::onDisable() { PlayerSettings::save(); }

void PlayerSettingsPanel::show() {
    showing_ = true;
    // Lowers the flag on every way out of show(), an exception included; a flag left up would make
    // the handlers below ignore the player.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{showing_};
    TextSize->setValue(static_cast<int>(PlayerSettings::textSize()));
    SubtitleSpeed->setValue(static_cast<int>(PlayerSettings::subtitleSpeed()));
    InvertLookText->setText(PlayerSettings::invertLook() ? invertOnText : invertOffText);
    Sensitivity->setValue(PlayerSettings::mouseSensitivity());
    if (SensitivityText) {
        char number[16];
        // Only the text is rounded: a sensitivity of 1.26 reads "1.3" while the setting keeps
        // 1.26.
        std::snprintf(number, sizeof number, "%.1f", static_cast<double>(PlayerSettings::mouseSensitivity()));
        SensitivityText->setText(number);
    }
}

void PlayerSettingsPanel::TextSizeChosen() {
    if (showing_) return;
    const int v = TextSize->value();
    // The entry's index is cast straight to the enum, so an index without a matching value must
    // stop here. The setting in force then stays as it was.
    if (v < 0 || v >= PlayerSettings::kTextSizes) {
        Log::error("PlayerSettingsPanel: text size entry " + std::to_string(v) + " has no size (0 to " +
                   std::to_string(PlayerSettings::kTextSizes - 1) + ")");
        return;
    }
    PlayerSettings::setTextSize(static_cast<PlayerSettings::TextSize>(v));
}

void PlayerSettingsPanel::SubtitleSpeedChosen() {
    // Ignores the event raised while show() fills the drop-down, as the other change handlers do.
    if (showing_) return;
    const int v = SubtitleSpeed->value();
    if (v < 0 || v >= PlayerSettings::kSubtitleSpeeds) {
        Log::error("PlayerSettingsPanel: subtitle speed entry " + std::to_string(v) + " has no speed (0 to " +
                   std::to_string(PlayerSettings::kSubtitleSpeeds - 1) + ")");
        return;
    }
    PlayerSettings::setSubtitleSpeed(static_cast<PlayerSettings::SubtitleSpeed>(v));
}

void PlayerSettingsPanel::ToggleInvertLook() {
    // Needs no showing_ check: show() writes just a label for this setting, not a widget whose
    // change event leads back here.
    PlayerSettings::setInvertLook(!PlayerSettings::invertLook());
    show();
}

void PlayerSettingsPanel::SensitivityMoved() {
    if (showing_) return;
    PlayerSettings::setMouseSensitivity(Sensitivity->value());
    // Reads the value back, so the slider and its number show what PlayerSettings holds. show()
    // sets the slider again, and showing_ stops the event from that from calling this method in a
    // loop.
    show();
}

void PlayerSettingsPanel::reflect(Reflect<PlayerSettingsPanel>& r) {
    r.field("TextSize", &PlayerSettingsPanel::TextSize)
        .field("SubtitleSpeed", &PlayerSettingsPanel::SubtitleSpeed)
        .field("InvertLookText", &PlayerSettingsPanel::InvertLookText)
        .field("invertOnText", &PlayerSettingsPanel::invertOnText)
        .field("invertOffText", &PlayerSettingsPanel::invertOffText)
        .field("Sensitivity", &PlayerSettingsPanel::Sensitivity)
        .field("SensitivityText", &PlayerSettingsPanel::SensitivityText);
    // These are the handler names that widget events are bound by, so changing a string here
    // breaks bindings that use the old one.
    r.op("TextSizeChosen", &PlayerSettingsPanel::TextSizeChosen)
        .op("SubtitleSpeedChosen", &PlayerSettingsPanel::SubtitleSpeedChosen)
        .op("ToggleInvertLook", &PlayerSettingsPanel::ToggleInvertLook)
        .op("SensitivityMoved", &PlayerSettingsPanel::SensitivityMoved);
}
