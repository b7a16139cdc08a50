// Which glyph of the font atlas draws a character of a label. Labels are
// UTF-8; the atlas holds printable ASCII, a stand-in for anything else, and
// the few other characters the game's own texts use (the grade's stars,
// typographic quotes and dashes). Pure functions, so the mapping is tested
// without a GL context.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::desktop::glyphs {

// The characters past ASCII that the atlas holds, in slot order after it.
inline constexpr char32_t kExtra[] = {
    U'\u2605', U'\u2606',                        // ★ ☆
    U'\u2018', U'\u2019', U'\u201C', U'\u201D',  // ‘ ’ “ ”
    U'\u2013', U'\u2014', U'\u2026',             // – — …
    U'\u00B0', U'\u00D7', U'\u00B7', U'\u00E9',  // ° × · é
};
inline constexpr int kAscii = 95;         // ' ' to '~', slots 0 to 94
inline constexpr int kStandIn = kAscii;   // slot 95: '?', for any character the atlas lacks
inline constexpr int kSlots = kAscii + 1 + static_cast<int>(sizeof kExtra / sizeof kExtra[0]);

// The character a slot holds (the stand-in's is '?').
char32_t codeOf(int slot);

// The slot that draws `c`: its own, or the stand-in.
int slotOf(char32_t c);

// The character starting at byte `at` of `text`, moving `at` past it. A byte
// that does not begin a well-formed UTF-8 sequence (a stray continuation, a
// sequence cut short, an overlong form, a surrogate, beyond U+10FFFF) is one
// character U+FFFD, and `at` moves one byte, so a broken label still draws
// and never reads past its end.
char32_t next(std::string_view text, std::size_t& at);

}  // namespace engine::desktop::glyphs
