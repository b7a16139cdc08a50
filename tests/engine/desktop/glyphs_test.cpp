// Labels are UTF-8: each character finds its glyph slot, and a broken byte
// sequence is one stand-in character that never reads past the label's end.
#include "engine/desktop/Glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace g = engine::desktop::glyphs;

namespace {

// Collects what next() returns until the text is used up; next() moves the offset itself, so the
// loop ends only if each call consumes at least one byte.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t before = at;
        out.push_back(g::next(text, at));
        EXPECT_GT(at, before);
        EXPECT_LE(at, text.size());
    }
    return out;
}

}  // namespace

TEST(Glyphs, DecodesUtf8AndReplacesWhatIsBroken) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<char32_t> chars;
    };
    const char32_t bad = U'\uFFFD';
    // Decoding resumes one byte after a failure, so the cut E2 98 gives two U+FFFD. C0 AF would
    // otherwise spell 0x2F, ED A0 80 U+D800 and F4 90 80 80 0x110000. "\x80" "b" is split because
    // b is a hex digit and would join the escape.
    const std::vector<Case> cases = {
        {"ascii", "Hi!", {U'H', U'i', U'!'}},
        {"two stars of three", "\u2605\u2605\u2606", {U'\u2605', U'\u2605', U'\u2606'}},
        {"two-byte", "caf\u00e9", {U'c', U'a', U'f', U'\u00e9'}},
        {"four-byte", "\xF0\x9F\x98\x80", {U'\U0001F600'}},
        {"stray continuation", "a\x80" "b", {U'a', bad, U'b'}},
        {"cut short at the end", "a\xE2\x98", {U'a', bad, bad}},
        {"lead without its continuation", "\xE2" "ab", {bad, U'a', U'b'}},
        {"overlong slash", "\xC0\xAF", {bad, bad}},
        {"surrogate", "\xED\xA0\x80", {bad, bad, bad}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
        {"invalid lead", "\xFF", {bad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.text), c.chars);
    }
}

TEST(Glyphs, EachCharacterHasItsSlotAndTheRestTheStandIn) {
    for (char32_t c = U' '; c <= U'~'; ++c) EXPECT_EQ(g::codeOf(g::slotOf(c)), c);
    for (char32_t c : g::kExtra) {
        EXPECT_NE(g::slotOf(c), g::kStandIn);
        EXPECT_EQ(g::codeOf(g::slotOf(c)), c);
    }
    // 0x7F sits just past '~', the last of the printable range.
    for (char32_t c : {U'\n', U'\u00FF', U'\uFFFD', U'\U0001F600', char32_t{0x7F}})
        EXPECT_EQ(g::slotOf(c), g::kStandIn);
    EXPECT_EQ(g::codeOf(g::kStandIn), U'?');
    // Slots count from zero, so kSlots itself is already out of range.
    EXPECT_LT(g::slotOf(U'\u2606'), g::kSlots);
}
