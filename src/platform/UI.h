// User-interface widgets as state: what the player sees and presses. The
// headless back-end keeps this state for tests; the desktop back-end draws it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Reflect.h"

class Image : public Behaviour {
public:
    // Clamped on reading too, so a scene file's 1.5 shows as full.
    float fillAmount() const { return clamp01(fillAmount_); }
    // Kept within [0, 1]: a larger value is stored as 1, a smaller one as 0.
    void setFillAmount(float v) { fillAmount_ = clamp01(v); }
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string_view s) { sprite_ = s; }

    static void reflect(Reflect<Image>& r);

private:
    float fillAmount_ = 1;
    std::string sprite_;
};

// How a button looks in one state. A colour left out (or written as
// [0, 0, 0, 0]) keeps the window's own shading of the button's colour for
// that state; a sprite is an image file drawn over the button's rectangle,
// tinted by the state's colour.
struct ButtonLook {
    Color color{0, 0, 0, 0};
    std::string sprite;
    bool hasColor() const { return !(color == Color{0, 0, 0, 0}); }

    static void reflect(Reflect<ButtonLook>& r);
};

class Button : public Behaviour {
public:
    SceneEvent onClick;
    bool interactable = true;
    // The looks of its states: at rest, under the pointer, held down, and
    // not interactable. Only a window draws them.
    ButtonLook normalLook, hoverLook, pressedLook, disabledLook;

    // Fires onClick when the button's object is active, the button enabled and
    // interactable. Returns whether it fired.
    bool click();

    static void reflect(Reflect<Button>& r);
};

class Text : public Behaviour {
public:
    // Absent text and empty text both show as empty.
    std::string_view text() const { return text_; }
    bool hasText() const { return !absent_; }
    // Both keep the text's capacity: no allocation once warm.
    void setText(std::string_view t);
    void append(std::string_view t);
    // Makes room for a text of `n` characters, so that appending up to it
    // (a line revealed letter by letter) allocates nothing.
    void reserve(std::size_t n) { text_.reserve(n); }
    void clearToAbsent() {
        absent_ = true;
        text_.clear();
    }

    static void reflect(Reflect<Text>& r);

private:
    void setTextOp(const std::string& t) { setText(t); }
    std::string text_;
    bool absent_ = false;
};

class Slider : public Behaviour {
public:
    float minValue = 0, maxValue = 1;
    SceneEvent onValueChanged;
    float value() const { return value_; }
    void setValue(float v);

    static void reflect(Reflect<Slider>& r);

private:
    float value_ = 0;
};

class Dropdown : public Behaviour {
public:
    List<std::string> options;
    SceneEvent onValueChanged;
    int value() const { return value_; }
    void setValue(int v);

    static void reflect(Reflect<Dropdown>& r);

private:
    int value_ = 0;
};

// The blend weight of a post-processing effect, such as the vignette.
class PostProcessVolume : public Behaviour {
public:
    float weight = 0;
    static void reflect(Reflect<PostProcessVolume>& r);
};
