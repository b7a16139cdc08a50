#!/usr/bin/env python3
"""Writes the house-ad network's creatives into content/ads/: for each made-up
product of the catalogue, an advert with a picture, a title, a line of praise
and a call to action, in three shapes:

    NAME.png         960x540, the full-screen formats (interstitial, rewarded, app-open)
    NAME-banner.png  728x90, the banner
    NAME-mrec.png    300x250, the medium rectangle

The pictures are drawn from shapes, the words in the font the game ships
(content/fonts/DejaVuSans.ttf). The "Ad" mark is not part of them: the game
draws it over every creative. Needs Pillow (Debian: python3-pil). Run from the
repository root:

    python3 tools/make_creatives.py
"""

import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "content", "ads")
FONT = os.path.join(ROOT, "content", "fonts", "DejaVuSans.ttf")
SS = 3  # shapes are drawn this many times larger, then scaled down smooth

PRODUCTS = [
    {
        "file": "heart-clinic",
        "title": "Heart Clinic",
        "praise": "Run the busiest cardiac ward in town",
        "action": "PLAY FREE",
        "top": (214, 38, 70), "bottom": (120, 12, 48),
        "button": (255, 206, 64), "ink": (70, 20, 10),
        "picture": "heart",
    },
    {
        "file": "eye-doctor",
        "title": "Eye Doctor",
        "praise": "Spot it, treat it, save the sight",
        "action": "INSTALL",
        "top": (24, 150, 170), "bottom": (10, 62, 110),
        "button": (255, 255, 255), "ink": (10, 62, 110),
        "picture": "eye",
    },
    {
        "file": "dental-rush",
        "title": "Dental Rush",
        "praise": "Fix every smile before closing time",
        "action": "PLAY NOW",
        "top": (120, 70, 200), "bottom": (52, 24, 110),
        "button": (120, 230, 120), "ink": (20, 60, 20),
        "picture": "tooth",
    },
]


def font(size):
    return ImageFont.truetype(FONT, size)


def gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(w):
            px[x, y] = c
    return img


def glow(img, centre, radius, colour):
    """A soft round light behind the picture."""
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    cx, cy = centre
    d.ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=colour + (90,))
    layer = layer.filter(ImageFilter.GaussianBlur(radius * 0.35))
    img.paste(layer, (0, 0), layer)


def smooth(points, rounds=3):
    """Chaikin's corner cutting: a closed outline with its corners rounded."""
    for _ in range(rounds):
        out = []
        for i, (x0, y0) in enumerate(points):
            x1, y1 = points[(i + 1) % len(points)]
            out += [(0.75 * x0 + 0.25 * x1, 0.75 * y0 + 0.25 * y1), (0.25 * x0 + 0.75 * x1, 0.25 * y0 + 0.75 * y1)]
        points = out
    return points


def picture(kind, size):
    """The product's picture on transparent, `size` pixels square."""
    big = size * SS
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = big / 100.0
    if kind == "heart":
        # Two lobes and a point, with a light on the left lobe and a trace over it.
        pts = []
        for i in range(200):
            t = 2 * math.pi * i / 200
            x = 16 * math.sin(t) ** 3
            y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
            pts.append((50 * s + x * 2.7 * s, 46 * s - y * 2.7 * s))
        d.polygon(pts, fill=(250, 60, 90, 255), outline=(255, 255, 255, 255))
        d.ellipse((26 * s, 22 * s, 40 * s, 34 * s), fill=(255, 160, 180, 255))
        trace = [(8, 52), (30, 52), (36, 40), (44, 68), (52, 30), (60, 60), (66, 52), (92, 52)]
        d.line([(x * s, y * s) for x, y in trace], fill=(255, 255, 255, 255), width=int(4 * s), joint="curve")
    elif kind == "eye":
        # An almond of white with an iris, its pupil and a glint, and lashes.
        upper = [(10 * s + i * 0.8 * s, 50 * s - math.sin(math.pi * i / 100) * 30 * s) for i in range(101)]
        lower = [(90 * s - i * 0.8 * s, 50 * s + math.sin(math.pi * i / 100) * 24 * s) for i in range(101)]
        d.polygon(upper + lower, fill=(250, 250, 250, 255), outline=(20, 40, 60, 255))
        d.ellipse((32 * s, 32 * s, 68 * s, 68 * s), fill=(40, 170, 120, 255))
        d.ellipse((42 * s, 42 * s, 58 * s, 58 * s), fill=(15, 20, 25, 255))
        d.ellipse((52 * s, 40 * s, 58 * s, 46 * s), fill=(255, 255, 255, 255))
        for i in range(7):
            a = math.pi * (0.15 + 0.7 * i / 6)
            x0, y0 = 50 * s - math.cos(a) * 40 * s, 50 * s - math.sin(a) * 28 * s
            d.line((x0, y0, x0 - math.cos(a) * 8 * s, y0 - math.sin(a) * 10 * s), fill=(20, 40, 60, 255),
                   width=int(3 * s))
    elif kind == "tooth":
        # A molar: a crown of two bumps and two roots, a light, and a sparkle.
        crown = [(22, 30), (30, 16), (42, 16), (50, 24), (58, 16), (70, 16), (78, 30), (76, 52), (70, 80), (62, 88),
                 (56, 70), (50, 62), (44, 70), (38, 88), (30, 80), (24, 52)]
        d.polygon(smooth([(x * s, y * s) for x, y in crown]), fill=(252, 252, 245, 255), outline=(120, 120, 150, 255))
        d.ellipse((30 * s, 22 * s, 40 * s, 40 * s), fill=(210, 230, 255, 255))
        cx, cy = 80 * s, 18 * s
        star = []
        for i in range(8):
            r = (12 if i % 2 == 0 else 3) * s
            a = math.pi * i / 4
            star.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
        d.polygon(star, fill=(255, 240, 120, 255))
    return img.resize((size, size), Image.LANCZOS)


def rounded_button(img, box, colour, radius):
    x0, y0, x1, y1 = box
    big = Image.new("RGBA", ((x1 - x0) * SS, (y1 - y0) * SS), (0, 0, 0, 0))
    ImageDraw.Draw(big).rounded_rectangle((0, 0, big.width - 1, big.height - 1), radius * SS, fill=colour + (255,))
    small = big.resize((x1 - x0, y1 - y0), Image.LANCZOS)
    img.paste(small, (x0, y0), small)


def centred(d, box, text, f, fill):
    l, t, r, b = d.textbbox((0, 0), text, font=f)
    x = (box[0] + box[2]) / 2 - (r - l) / 2 - l
    y = (box[1] + box[3]) / 2 - (b - t) / 2 - t
    d.text((x, y), text, font=f, fill=fill)


def fitted(d, text, size, width, bold=0):
    """The largest font up to `size` in which `text` is at most `width` wide."""
    while size > 8:
        f = font(size)
        l, _, r, _ = d.textbbox((0, 0), text, font=f, stroke_width=bold)
        if r - l <= width:
            return f
        size -= 1
    return font(8)


def stars(d, at, size, colour):
    f = font(size)
    d.text(at, "\u2605\u2605\u2605\u2605\u2605", font=f, fill=colour)
    l, _, r, _ = d.textbbox(at, "\u2605\u2605\u2605\u2605\u2605", font=f)
    d.text((r + size * 0.4, at[1]), "4.8", font=font(int(size * 0.9)), fill=(255, 255, 255))


def full_screen(p):
    w, h = 960, 540
    img = gradient(w, h, p["top"], p["bottom"]).convert("RGBA")
    glow(img, (250, 270), 230, (255, 255, 255))
    pic = picture(p["picture"], 380)
    img.paste(pic, (60, 80), pic)
    d = ImageDraw.Draw(img)
    left, right = 500, 920
    title = fitted(d, p["title"], 78, right - left, bold=2)
    d.text((left, 120), p["title"], font=title, fill=(255, 255, 255), stroke_width=2, stroke_fill=(255, 255, 255))
    praise = fitted(d, p["praise"], 30, right - left)
    d.text((left, 230), p["praise"], font=praise, fill=(240, 240, 250))
    stars(d, (left, 290), 30, (255, 214, 64))
    rounded_button(img, (left, 380, left + 300, 460), p["button"], 40)
    centred(d, (left, 380, left + 300, 460), p["action"], fitted(d, p["action"], 36, 260, 1), p["ink"])
    d.text((left, 480), "Free \u00b7 In-app purchases", font=font(18), fill=(220, 220, 235))
    return img.convert("RGB")


def banner(p):
    w, h = 728, 90
    img = gradient(w, h, p["top"], p["bottom"]).convert("RGBA")
    glow(img, (60, 45), 60, (255, 255, 255))
    pic = picture(p["picture"], 80)
    img.paste(pic, (20, 5), pic)
    d = ImageDraw.Draw(img)
    d.text((120, 12), p["title"], font=fitted(d, p["title"], 34, 380, 1), fill=(255, 255, 255), stroke_width=1,
           stroke_fill=(255, 255, 255))
    d.text((120, 56), p["praise"], font=fitted(d, p["praise"], 19, 400), fill=(240, 240, 250))
    rounded_button(img, (550, 20, 708, 70), p["button"], 25)
    centred(d, (550, 20, 708, 70), p["action"], fitted(d, p["action"], 22, 140, 1), p["ink"])
    return img.convert("RGB")


def mrec(p):
    w, h = 300, 250
    img = gradient(w, h, p["top"], p["bottom"]).convert("RGBA")
    glow(img, (150, 80), 80, (255, 255, 255))
    pic = picture(p["picture"], 120)
    img.paste(pic, (90, 14), pic)
    d = ImageDraw.Draw(img)
    centred(d, (0, 136, w, 170), p["title"], fitted(d, p["title"], 30, 270, 1), (255, 255, 255))
    centred(d, (0, 168, w, 190), p["praise"], fitted(d, p["praise"], 15, 280), (240, 240, 250))
    rounded_button(img, (60, 198, 240, 238), p["button"], 20)
    centred(d, (60, 198, 240, 238), p["action"], fitted(d, p["action"], 20, 160, 1), p["ink"])
    return img.convert("RGB")


def main():
    os.makedirs(OUT, exist_ok=True)
    for p in PRODUCTS:
        for suffix, make in (("", full_screen), ("-banner", banner), ("-mrec", mrec)):
            path = os.path.join(OUT, p["file"] + suffix + ".png")
            make(p).save(path, optimize=True)
            print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
