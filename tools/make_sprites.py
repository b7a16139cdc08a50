#!/usr/bin/env python3
"""Writes a PNG into content/sprites/ for every sprite name the shipped scenes
use that no file answers yet (content/sprites/NAME.png, then the advert
creatives' content/ads/NAME.png), so every image has its picture.

Standard library only. Known names get a drawing of their own; any other name
a plain rounded panel. Sprites are light on transparent: the image's colour
tints them. Run from the repository root:

    python3 tools/make_sprites.py
"""

import glob
import math
import os
import re
import struct
import zlib

SIZE = 128


def png(pixels):
    """The bytes of a SIZE x SIZE RGBA PNG of `pixels(x, y)` -> (r, g, b, a) in 0..1, y down."""
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows += bytes(max(0, min(255, round(c * 255))) for c in pixels(x + 0.5, y + 0.5))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def rounded(x, y, inset, radius):
    """Distance outside a rounded square inset from the picture's edges (negative inside)."""
    half = SIZE / 2 - inset
    qx, qy = abs(x - SIZE / 2) - half + radius, abs(y - SIZE / 2) - half + radius
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def cover(d):
    """Coverage of a shape from its distance, one pixel of soft edge."""
    return max(0.0, min(1.0, 0.5 - d))


def panel(x, y):
    c = cover(rounded(x, y, 4, 20))
    border = cover(-rounded(x, y, 12, 14))  # the lighter rim outside the inner square
    shade = 0.78 + 0.22 * border
    return (shade, shade, shade, c)


def speaker(x, y, sound):
    body = max(abs(x - 40) - 10, abs(y - 64) - 14)
    cone = max(x - 70, 40 - x, abs(y - 64) - (14 + (x - 40) * 0.9))
    shape = cover(min(body, cone))
    if sound:
        for r in (22, 36):
            ring = abs(math.hypot(x - 66, y - 64) - r) - 4
            if x > 70 and abs(y - 64) < (x - 66) * 1.2:
                shape = max(shape, cover(ring))
    else:
        for sx in (1, -1):
            line = abs((x - 94) * sx - (y - 64)) / math.sqrt(2) - 4
            if abs(x - 94) < 16 and abs(y - 64) < 16:
                shape = max(shape, cover(line))
    return (1, 1, 1, shape)


DRAWINGS = {
    "level_button": panel,
    "sound_on": lambda x, y: speaker(x, y, True),
    "sound_off": lambda x, y: speaker(x, y, False),
}


def scene_sprites():
    names = set()
    for path in glob.glob(os.path.join("content", "scenes", "*.jsonc")):
        text = open(path, encoding="utf-8").read()
        names.update(re.findall(r'"sprite"\s*:\s*"([^"]+)"', text))
        for group in re.findall(r'"ToggleButtonSprite"\s*:\s*\[([^\]]*)\]', text):
            names.update(re.findall(r'"([^"]+)"', group))
    return sorted(names)


def main():
    folder = os.path.join("content", "sprites")
    os.makedirs(folder, exist_ok=True)
    for name in scene_sprites():
        if name in DRAWINGS or not any(os.path.isfile(os.path.join("content", f, name + ".png")) for f in ("sprites", "ads")):
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(png(DRAWINGS.get(name, panel)))


if __name__ == "__main__":
    main()
