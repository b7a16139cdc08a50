// The player's own settings: how large the text is, how fast subtitles are
// written out, and how the mouse looks. With the keys (platform/Controls.h)
// they live in a file of their own in the user's config folder, apart from
// the preference store, and every change is in force at once.
#pragma once

namespace PlayerSettings {

// The size of every label on screen (subtitles, instructions, panels), in the
// order of the settings panel's drop-down.
enum class TextSize { Small, Normal, Large };
inline constexpr int kTextSizes = 3;
// What a label's size is multiplied by: 0.8, 1 and 1.3.
float textScale(TextSize size);

// How fast a subtitle or an instruction is written out, in the order of the
// settings panel's drop-down. Normal is the pace the scene gives each line.
enum class SubtitleSpeed { Slow, Normal, Fast, Instant };
inline constexpr int kSubtitleSpeeds = 4;

TextSize textSize();
void setTextSize(TextSize size);
SubtitleSpeed subtitleSpeed();
void setSubtitleSpeed(SubtitleSpeed speed);
// Seconds between two letters of a line whose scene waits `sceneWait`: the
// scene's own at Normal, twice as long at Slow, half at Fast. Below 0 at
// Instant: the whole line shows at once.
float letterWait(float sceneWait);

// The mouse's vertical look turned the other way (up looks down).
bool invertLook();
void setInvertLook(bool on);

// How far the mouse turns the view: the player's own number once set, else
// the build's `mouseSensitivity`. Above 0, at most 100; anything else is
// refused with one error line and changes nothing. Saved when the panel that
// set it closes (a slider moves it every frame it is dragged), or with the
// next change.
float mouseSensitivity();
void setMouseSensitivity(float sensitivity);

// Writes a change not written yet (the sensitivity's) to the settings file.
void save();

}  // namespace PlayerSettings
