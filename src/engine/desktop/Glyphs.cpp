/*
 * Turns label bytes into characters with next() and characters into atlas slots with slotOf(),
 * while codeOf() maps a slot back to the character it shows.
 */
#include "engine/desktop/Glyphs.h"

namespace engine::desktop::glyphs {

char32_t codeOf(int slot) {
    if (slot >= 0 && slot < kAscii) return static_cast<char32_t>(U' ' + slot);
    if (slot > kStandIn && slot < kSlots) return kExtra[slot - kStandIn - 1];
    return U'?';
}

int slotOf(char32_t c) {
    // A real '?' gets its own slot, 63 - 32 = 31; slot 95 shows the same character but stands for
    // what the atlas lacks.
    if (c >= U' ' && c <= U'~') return static_cast<int>(c - U' ');
    for (int i = 0; i < kSlots - kStandIn - 1; ++i)
        if (kExtra[i] == c) return kStandIn + 1 + i;
    return kStandIn;
}

// `at` must be below the size of `text`, since the lead byte is read unchecked.
char32_t next(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    }
    // Checked before the loop below, which reads the continuation bytes without a bound of its
    // own.
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return U'\uFFFD';
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char b = byte(at + static_cast<std::size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++at;
            return U'\uFFFD';
        }
        c = (c << 6) | (b & 0x3F);
    }
    // `least` catches overlong forms: C0 80 decodes to 0, below 0x80, so it yields U+FFFD, and the
    // stray 80 yields another.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return U'\uFFFD';
    }
    at += static_cast<std::size_t>(length);
    return c;
}

}  // namespace engine::desktop::glyphs
