// The widgets over the 3D view: images, buttons, sliders and labels, drawn in
// tree order, and the glyph atlas the labels are set from.
#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string_view>

#include "engine/Engine.h"
#include "engine/desktop/Looks.h"
#include "engine/desktop/Renderer.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {
namespace {

// The atlas is a square of one byte per pixel. Glyphs are rasterised once at kAtlasFontPixels and
// scaled when drawn: text of 28 pixels uses a factor of 28 / 40 = 0.7.
constexpr int kAtlasSize = 512;
constexpr float kAtlasFontPixels = 40;

}  // namespace

// Rasterises the characters of the glyph table into one atlas, records where each landed and its
// metrics, then uploads the atlas. FreeType calls return nonzero on failure; both failure exits
// come before glyphs_ or the font texture is touched. Needs a current GL context.
bool Renderer::loadFont(const std::string& path) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib)) {
        Log::error("font \"" + path + "\": the font library does not start; labels are drawn as blocks");
        return false;
    }
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        Log::error("font \"" + path + "\": cannot be read; labels are drawn as blocks");
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kAtlasFontPixels));
    std::vector<unsigned char> atlas(kAtlasSize * kAtlasSize, 0);
    // Glyphs are packed left to right in rows, one pixel apart and off the border, so linear
    // filtering does not pick up a neighbour's edge.
    int penX = 1, penY = 1, rowHeight = 0;
    for (int i = 0; i < static_cast<int>(glyphs_.size()); ++i) {
        const FT_ULong code = glyphs::codeOf(i);
        // A character the font lacks keeps the stand-in's look.
        if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_RENDER)) continue;
        // face->glyph is overwritten by the next FT_Load_Char, so pixels and metrics are copied
        // out within this turn.
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        // At penX 490 a glyph 30 wide would need 521 columns, so it opens a new row below the
        // tallest glyph of this one; penY has to move before rowHeight is cleared.
        if (penX + w + 1 > kAtlasSize) penX = 1, penY += rowHeight + 1, rowHeight = 0;
        if (penY + h + 1 > kAtlasSize) break;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                atlas[static_cast<std::size_t>((penY + y) * kAtlasSize + penX + x)] = bm.buffer[y * bm.pitch + x];
        Glyph& g = glyphs_[static_cast<std::size_t>(i)];
        // v0 is the glyph's top row, since the bitmap is stored top first; glyphQuad() puts it at
        // the upper edge.
        g.u0 = static_cast<float>(penX) / kAtlasSize;
        g.v0 = static_cast<float>(penY) / kAtlasSize;
        g.u1 = static_cast<float>(penX + w) / kAtlasSize;
        g.v1 = static_cast<float>(penY + h) / kAtlasSize;
        g.width = static_cast<float>(w);
        g.height = static_cast<float>(h);
        g.bearingX = static_cast<float>(face->glyph->bitmap_left);
        g.bearingY = static_cast<float>(face->glyph->bitmap_top);
        // FreeType gives advances, and the size metrics below, in 1/64 pixel: 1280 becomes 20.
        g.advance = static_cast<float>(face->glyph->advance.x) / 64.f;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    fontPixels_ = kAtlasFontPixels;
    fontAscent_ = static_cast<float>(face->size->metrics.ascender) / 64.f;
    fontLineHeight_ = static_cast<float>(face->size->metrics.height) / 64.f;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
    // There are no mipmaps, so the minifying filter must be one that needs none; GL's default
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}


// Two triangles of x, y, u, v per vertex. The buffer's start is overwritten for each draw, so the
// program, vertex array and buffer set up by drawWidgets() must be bound.
void Renderer::quad(const ScreenRect& r, Color c) {
    const float v[24] = {r.x0, r.y0, 0, 0, r.x1, r.y0, 0, 0, r.x1, r.y1, 0, 0,
                         r.x0, r.y0, 0, 0, r.x1, r.y1, 0, 0, r.x0, r.y1, 0, 0};
    glUniform4f(at_.color, c.r, c.g, c.b, c.a);
    glUniform1i(at_.useTexture, 0);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// u1 and v1 are the texture coordinates at the right and bottom edges, so values below 1 show only
// a part from the top left corner.
void Renderer::texturedQuad(const ScreenRect& r, Color c, unsigned texture, float u1, float v1) {
    // Image rows run top first, so v grows downwards on screen.
    const float v[24] = {r.x0, r.y0, 0, v1, r.x1, r.y0, u1, v1, r.x1, r.y1, u1, 0,
                         r.x0, r.y0, 0, v1, r.x1, r.y1, u1, 0, r.x0, r.y1, 0, 0};
    glUniform4f(at_.color, c.r, c.g, c.b, c.a);
    glUniform1i(at_.useTexture, 2);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // drawText() binds no texture itself and relies on the font atlas being bound.
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
}

namespace {
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
}  // namespace

// Paints back to front with the depth test off: objects in list order, then touch controls, then
// the open list. Within an object the image or button comes first, then dropdown, slider and text,
// so text lands on top.
void Renderer::drawWidgets(const Canvas& canvas) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(at_.screen, canvas.width, canvas.height);
    glUniform1i(at_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glBindVertexArray(uiVao_);
    // The array buffer binding is not part of the vertex array's state, and glBufferSubData writes
    // to whatever is bound here.
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    ScreenRect r;
    const SceneObject* openSeen = nullptr;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued() || !layoutRect(*o, canvas, r)) continue;
        Ref<Graphic> g = o->getComponent<Graphic>();
        const Color color = g ? g->color : Color{1, 1, 1, 1};
        Ref<Image> img = o->getComponent<Image>();
        const bool drawsImage = img && img->isActiveAndEnabled();
        // A button with an active image draws that image itself, so the plain image branch is for
        // objects without an active button.
        if (Ref<Button> b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) {
            const ButtonState state = buttonState(*b, o == hovered, o == held);
            const std::string& sprite = buttonSprite(*b, state);
            // A button on an image tints that image by its state, rather than
            // covering it, unless the state brings a picture of its own.
            if (!sprite.empty()) texturedQuad(r, buttonFill(*b, g.get(), state, true), textures.sprite(sprite, *o).id);
            else if (drawsImage) image(*o, *img, g.get(), r, buttonFill(*b, g.get(), state, !img->sprite().empty()));
            else quad(r, buttonFill(*b, g.get(), state, false));
        } else if (drawsImage) {
            image(*o, *img, g.get(), r, color);
        }
        if (Ref<Dropdown> d = o->getComponent<Dropdown>(); d && d->isActiveAndEnabled()) {
            const Color base = g ? g->color : Color{0.22f, 0.24f, 0.3f, 1};
            quad(r, shade(base, o == hovered || o == openDropdown ? 1.25f : 1.f));
            const float size = textPixels(g ? g->fontSize : 28.f, canvas);
            const int v = d->value();
            const std::string_view text =
                v >= 0 && static_cast<std::size_t>(v) < d->options.size() ? std::string_view(d->options[v]) : "";
            // The caption, and a mark at the right that says the field opens.
            ScreenRect inner{r.x0 + 0.3f * size, r.y0, r.x1 - 1.2f * size, r.y1};
            // At size 28 the caption starts 8.4 pixels in and must end 33.6 before the right edge,
            // clear of the mark that starts at 25.2.
            caption(text, inner, {1, 1, 1, 1}, size);
            caption("v", {r.x1 - 0.9f * size, r.y0, r.x1, r.y1}, {1, 1, 1, 0.8f}, size);
            if (o == openDropdown) openSeen = o;
        }
        if (Ref<Slider> s = o->getComponent<Slider>(); s && s->isActiveAndEnabled()) {
            quad(r, shade(color, 0.35f));
            const float span = s->maxValue - s->minValue;
            // A range of 0..200 at 50 fills a quarter; equal ends would divide by zero, so they
            // give an empty bar.
            const float t = span != 0 ? std::clamp((s->value() - s->minValue) / span, 0.f, 1.f) : 0.f;
            ScreenRect fill = r;
            fill.x1 = r.x0 + (r.x1 - r.x0) * t;
            quad(fill, color);
        }
        if (Ref<Text> t = o->getComponent<Text>(); t && t->isActiveAndEnabled() && !t->text().empty())
            label(*o, r, canvas);
    }
    if (touch && touch->shown) drawTouchControls(canvas);
    if (openSeen) drawOpenList(*openSeen, canvas);
    // Blending and the vertex array are put back; the depth test stays off and the program stays
    // in use, so what draws next must set its own.
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::drawOpenList(const SceneObject& o, const Canvas& canvas) {
    Ref<Dropdown> d = o.getComponent<Dropdown>();
    Ref<Graphic> g = o.getComponent<Graphic>();
    ScreenRect field;
    if (!d || !layoutRect(o, canvas, field)) return;
    const DropdownList list = dropdownList(field, static_cast<int>(d->options.size()), canvas);
    const Color base = g ? g->color : Color{0.22f, 0.24f, 0.3f, 1};
    const float size = textPixels(g ? g->fontSize : 28.f, canvas);
    quad(list.box, shade(base, 0.6f));
    for (int i = 0; i < list.rows; ++i) {
        ScreenRect row = list.row(i);
        // A hair between rows keeps them apart in any colour.
        row.y0 += 1;
        // When the chosen row is also openRow, the openRow shade wins.
        quad(row, shade(base, i == openRow ? 1.5f : i == d->value() ? 1.15f : 0.9f));
        caption(d->options[static_cast<std::size_t>(i)], {row.x0 + 0.3f * size, row.y0, row.x1, row.y1},
                {1, 1, 1, 1}, size);
    }
}

// Uses the same layout() as the hit test, so the drawn places match the pressed ones. The caller
// has checked that touch is set.
void Renderer::drawTouchControls(const Canvas& canvas) {
    const TouchControls::Places at = TouchControls::layout(canvas);
    const bool stick = touch->grab() == TouchControls::Grab::Stick;
    const bool jump = touch->grab() == TouchControls::Grab::Jump;
    const bool look = touch->grab() == TouchControls::Grab::Look;
    // Half-transparent, so the game shows through; brighter while held.
    quad(at.look, {1, 1, 1, look ? 0.08f : 0.03f});
    quad(at.stick, {1, 1, 1, stick ? 0.3f : 0.18f});
    const Vec2 k = touch->knob(canvas);
    const float r = at.radius * 0.4f;
    quad({k.x - r, k.y - r, k.x + r, k.y + r}, {1, 1, 1, stick ? 0.75f : 0.5f});
    quad(at.jump, {1, 1, 1, jump ? 0.6f : 0.3f});
    caption("Jump", at.jump, {1, 1, 1, 0.9f}, 32 * canvas.scale, true);
}

const Renderer::Glyph& Renderer::glyphOf(char32_t c) const {
    return glyphs_[static_cast<std::size_t>(glyphs::slotOf(c))];
}

// Sets one line without wrapping, centred in height, and stops before the first glyph that would
// cross the right edge.
void Renderer::caption(std::string_view text, const ScreenRect& r, Color ink, float size, bool centred) {
    if (text.empty()) return;
    if (!fontReady_) {
        ScreenRect block{r.x0, std::max(r.y0, (r.y0 + r.y1 - size) * 0.5f), r.x1, 0};
        block.y1 = std::min(r.y1, block.y0 + size);
        quad(block, {ink.r, ink.g, ink.b, ink.a * 0.5f});
        return;
    }
    const float k = size / fontPixels_;
    // Centres the line box, then drops by the ascent, y growing upwards: middle 30, line height 48
    // and ascent 38 give 30 + 24 - 38 = 16.
    const float baseline = (r.y0 + r.y1) * 0.5f + fontLineHeight_ * k * 0.5f - fontAscent_ * k;
    float x = r.x0;
    if (centred) {
        float width = 0;
        for (std::size_t at = 0; at < text.size();) width += glyphOf(glyphs::next(text, at)).advance * k;
        x = std::max(r.x0, (r.x0 + r.x1 - width) * 0.5f);
    }
    textVertices_.clear();
    for (std::size_t at = 0; at < text.size();) {
        const Glyph& gl = glyphOf(glyphs::next(text, at));
        const float x0 = x + gl.bearingX * k, x1 = x0 + gl.width * k;
        // A glyph is 6 vertices of 4 floats. Keeping within the reserved capacity means no
        // allocation while drawing.
        if (x1 > r.x1 || textVertices_.size() + 24 > textVertices_.capacity()) break;
        glyphQuad(gl, x0, x1, baseline, k);
        x += gl.advance * k;
    }
    drawText(ink);
}

// bearingY is the height of the glyph's top above the baseline: with 28, height 36, k 0.5 and
// baseline 100 it spans 96..114, so 4 pixels hang below.
void Renderer::glyphQuad(const Glyph& gl, float x0, float x1, float baseline, float k) {
    const float y1 = baseline + gl.bearingY * k, y0 = y1 - gl.height * k;
    textVertices_.insert(textVertices_.end(), {x0, y0, gl.u0, gl.v1, x1, y0, gl.u1, gl.v1, x1, y1, gl.u1, gl.v0,
                                               x0, y0, gl.u0, gl.v1, x1, y1, gl.u1, gl.v0, x0, y1, gl.u0, gl.v0});
}

// Sends the collected glyphs in one draw call and one ink; callers clear textVertices_ before
// filling it.
void Renderer::drawText(Color ink) {
    if (textVertices_.empty()) return;
    glUniform4f(at_.color, ink.r, ink.g, ink.b, ink.a);
    glUniform1i(at_.useTexture, 1);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(textVertices_.size() * sizeof(float)),
                    textVertices_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVertices_.size() / 4));
}

// Breaks the text into lines, centres them as a block in height and aligns each across. The object
// must have a Text, which the caller checks; without a Graphic it takes size 28, wrapping, centred
// and white.
void Renderer::label(const SceneObject& o, const ScreenRect& r, const Canvas& canvas) {
    Ref<Graphic> g = o.getComponent<Graphic>();
    Ref<Text> t = o.getComponent<Text>();
    // A label's ink is its graphic's colour; on a button, where that colour is
    // the button's, it is white.
    Color ink = g && !o.getComponent<Button>() && !o.getComponent<Image>() ? g->color : Color{1, 1, 1, 1};
    const float size = textPixels(g ? g->fontSize : 28.f, canvas);
    if (!fontReady_) {
        // No font: a block the size of one line shows where the text is.
        ScreenRect block = r;
        block.y0 = std::max(r.y0, (r.y0 + r.y1 - size) * 0.5f);
        block.y1 = std::min(r.y1, block.y0 + size);
        ink.a *= 0.5f;
        quad(block, ink);
        return;
    }
    const float k = size / fontPixels_;
    const float lineHeight = fontLineHeight_ * k;
    const float width = r.x1 - r.x0;
    const bool wrap = !g || g->wrap;
    const std::string_view text = t->text();
    auto advance = [&](std::string_view s) {
        float w = 0;
        for (std::size_t at = 0; at < s.size();) w += glyphOf(glyphs::next(s, at)).advance * k;
        return w;
    };
    // Lines as spans of `text`, at most 64; each breaks at a newline or, when
    // wrapping, at the last blank that keeps it inside the rectangle.
    std::string_view lines[64];
    int count = 0;
    std::size_t start = 0;
    // The <= lets a trailing newline count as an empty last line: for "a\n" the second turn starts
    // at 2, which equals the size.
    while (start <= text.size() && count < 64) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (wrap && advance(line) > width) {
            std::size_t cut = 0;
            for (std::size_t i = 0; i < line.size(); ++i)
                if (line[i] == ' ' && advance(line.substr(0, i)) <= width) cut = i;
            // If "Play again now" has room for "Play again", cut is 10 and the next line starts at
            // 11, past the blank. With no blank that fits, cut stays 0 and the line runs over the
            // edge.
            if (cut > 0) {
                line = line.substr(0, cut);
                end = start + cut;
            }
        }
        lines[count++] = line;
        if (end >= text.size()) break;
        start = end + 1;
    }
    textVertices_.clear();
    // The first line hangs from the top of the block: with two lines of 30 around a middle of 100,
    // the block's top is 130 and the baseline lies one ascent below.
    float baseline = (r.y0 + r.y1) * 0.5f + lineHeight * static_cast<float>(count) * 0.5f - fontAscent_ * k;
    const Graphic::Align align = g ? g->alignment : Graphic::Align::Center;
    for (int i = 0; i < count; ++i, baseline -= lineHeight) {
        const float w = advance(lines[i]);
        float x = align == Graphic::Align::Left ? r.x0 : align == Graphic::Align::Right ? r.x1 - w : (r.x0 + r.x1 - w) * 0.5f;
        for (std::size_t at = 0; at < lines[i].size();) {
            const Glyph& gl = glyphOf(glyphs::next(lines[i], at));
            // Leaves only the inner loop, but later lines find the buffer full too, so long text
            // is cut at its end. Unlike caption(), nothing here stops at the right edge.
            if (textVertices_.size() + 24 > textVertices_.capacity()) break;
            const float x0 = x + gl.bearingX * k;
            glyphQuad(gl, x0, x0 + gl.width * k, baseline, k);
            x += gl.advance * k;
        }
    }
    drawText(ink);
}


}  // namespace engine::desktop
