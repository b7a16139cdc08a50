#!/usr/bin/env python3
"""Writes the game's icon, packaging/icons/surgeon-SIZE.png, at every size the
installed desktop entry offers (48, 128 and 256 pixels square): a white
cross with a heartbeat line through it on a rounded teal tile.

Standard library only; the shapes are measured on a 256-unit tile, so every
size draws the same picture. Run from the repository root:

    python3 tools/make_icon.py
"""

import math
import os
import struct
import zlib

SIZES = (48, 128, 256)
FOLDER = os.path.join("packaging", "icons")


def png(size, pixels):
    """The bytes of a size x size RGBA PNG of `pixels(x, y)` -> (r, g, b, a) in 0..1, y down."""
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows += bytes(max(0, min(255, round(c * 255))) for c in pixels(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def box(x, y, cx, cy, hw, hh, radius):
    """Distance outside a rounded rectangle (negative inside)."""
    qx, qy = abs(x - cx) - hw + radius, abs(y - cy) - hh + radius
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def segment(x, y, ax, ay, bx, by):
    """Distance from (x, y) to the segment from a to b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


# The heartbeat: flat, a small rise, the spike down and up, flat again.
BEAT = [(40, 150), (92, 150), (108, 128), (124, 182), (146, 92), (164, 150), (216, 150)]


def layers(u, v):
    """What covers the point (u, v) of the 256-unit tile, as signed distances: tile, cross, beat line."""
    tile = box(u, v, 128, 128, 116, 116, 44)
    cross = min(box(u, v, 128, 128, 30, 84, 10), box(u, v, 128, 128, 84, 30, 10))
    beat = min(segment(u, v, *BEAT[i], *BEAT[i + 1]) for i in range(len(BEAT) - 1)) - 7
    return tile, cross, beat


def icon(size):
    unit = 256 / size
    # Four samples a pixel, so the edges are smooth at every size.
    offsets = [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]

    def pixel(x, y):
        r = g = b = a = 0.0
        for ox, oy in offsets:
            u, v = (x + ox) * unit, (y + oy) * unit
            tile, cross, beat = layers(u, v)
            if tile > 0:
                continue
            # Teal, a little lighter towards the top.
            shade = 1.0 - 0.18 * v / 256
            colour = (0.05 * shade, 0.55 * shade, 0.58 * shade)
            if cross <= 0:
                colour = (0.97, 0.98, 0.98)
            if beat <= 0:
                colour = (0.86, 0.16, 0.22)
            r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
        if a == 0:
            return (0, 0, 0, 0)
        return (r / a, g / a, b / a, a / len(offsets))

    return png(size, pixel)


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for size in SIZES:
        path = os.path.join(FOLDER, "surgeon-%d.png" % size)
        with open(path, "wb") as f:
            f.write(icon(size))
        print(path)


if __name__ == "__main__":
    main()
