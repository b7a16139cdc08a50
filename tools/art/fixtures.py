"""Models the engine's tests draw, whose sizes and places the tests measure.

SkinStrip: a flat strip 0.4 wide from z=0 to z=2 facing up, in eight rows,
skinned to "Root" (resting at the origin) and "Tip" (resting at z=1): the
near quarter follows Root, the far quarter Tip, blended between.

    blender -b --factory-startup -P tools/art/fixtures.py -- content/models/SkinStrip.glb
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import Look, Model, mesh_from, run  # noqa: E402

STRIP = Look("Strip", (0.3, 0.75, 0.9), roughness=0.6)


def skin_strip():
    rows = 8
    verts = [(x, 0.0, 2.0 * j / rows) for j in range(rows + 1) for x in (-0.2, 0.2)]
    faces = [(2 * j, 2 * j + 1, 2 * j + 3, 2 * j + 2) for j in range(rows)]
    m = Model("SkinStrip")
    m.smooth_angle = 180
    m.add(mesh_from("strip", verts, faces), STRIP)

    def weigh(p, part):
        t = min(max(p.z - 0.5, 0.0), 1.0)
        return {"Root": 1.0 - t, "Tip": t}

    m.skeleton([("Root", None, (0, 0, 0)), ("Tip", "Root", (0, 0, 1))], weigh)
    return m


run({"SkinStrip": skin_strip})
