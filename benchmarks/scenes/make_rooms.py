#!/usr/bin/env python3
"""Writes the rooms the renderer's benchmark draws: room200.jsonc and
room2000.jsonc beside this script.

Each is a walled room 40 units square of lit boxes and spheres (half each, in
eight colours, sizes and turns drawn from a fixed seed) on a jittered grid,
one directional light that casts the shadow, and a perspective camera at head
height a quarter of the way in, looking down the room. Run from anywhere:

    python3 benchmarks/scenes/make_rooms.py
"""

import json
import math
import os
import random

PALETTE = [[0.8, 0.3, 0.25], [0.3, 0.6, 0.35], [0.25, 0.4, 0.8], [0.85, 0.75, 0.3],
           [0.6, 0.35, 0.7], [0.3, 0.7, 0.75], [0.85, 0.55, 0.3], [0.7, 0.7, 0.72]]
HALF = 20  # half the room's side


def entry(oid, position, mesh, color, scale=None, rotation=None, size=None):
    e = {"id": oid, "position": [round(c, 3) for c in position]}
    if rotation:
        e["rotation"] = rotation
    if scale:
        e["scale"] = [round(c, 3) for c in scale]
    components = {"MeshRenderer": {"mesh": mesh}, "Material": {"baseColor": color}}
    if size:
        components["MeshSize"] = {"size": size}
    e["components"] = components
    return e


def room(count, seed):
    rnd = random.Random(seed)
    objects = [
        {"id": "camera", "tag": "MainCamera", "position": [0, 2.2, -12], "rotation": [12, 0, 0],
         "components": {"Camera": {"fieldOfView": 60, "farClipPlane": 100}}},
        {"id": "sun", "rotation": [50, 30, 0],
         "components": {"Light": {"type": "Directional", "intensity": 0.9, "shadows": True}}},
        entry("floor", [0, 0, 0], "Plane", [0.55, 0.57, 0.6], scale=[HALF / 5, 1, HALF / 5]),
    ]
    wall = [0.78, 0.8, 0.78]
    for name, x, z, sx, sz in (("wallN", 0, HALF, 2 * HALF, 0.4), ("wallS", 0, -HALF, 2 * HALF, 0.4),
                               ("wallE", HALF, 0, 0.4, 2 * HALF), ("wallW", -HALF, 0, 0.4, 2 * HALF)):
        objects.append(entry(name, [x, 2, z], "Cube", wall, size=[sx, 4, sz]))
    side = math.ceil(math.sqrt(count))
    step = (2 * HALF - 4) / side
    for k in range(count):
        i, j = k % side, k // side
        x = -HALF + 2 + step * (i + 0.5) + rnd.uniform(-0.25, 0.25) * step
        z = -HALF + 2 + step * (j + 0.5) + rnd.uniform(-0.25, 0.25) * step
        s = rnd.uniform(0.45, 0.9)
        color = PALETTE[rnd.randrange(len(PALETTE))]
        if k % 2 == 0:
            objects.append(entry("box%d" % k, [x, s / 2, z], "Cube", color, scale=[s, s, s],
                                 rotation=[0, rnd.randrange(0, 90), 0]))
        else:
            objects.append(entry("ball%d" % k, [x, s / 2, z], "Sphere", color, scale=[s, s, s]))
    return {"name": "Room%d" % count, "objects": objects}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for count in (200, 2000):
        with open(os.path.join(here, "room%d.jsonc" % count), "w") as f:
            f.write("// Written by make_rooms.py: %d boxes and spheres in a lit room.\n" % count)
            text = json.dumps(room(count, seed=count), separators=(",", ":"))
            # One object a line, so a change shows in a diff.
            f.write(text.replace('{"id"', '\n{"id"') + "\n")


if __name__ == "__main__":
    main()
