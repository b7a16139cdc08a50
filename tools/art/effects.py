"""Cut markers, cuts and blood: what shows where to cut, the cut made, and what it spills.

    blender -b --factory-startup -P tools/art/effects.py -- OUT.glb | FOLDER

Each lies flat facing up (+y) at its origin, in the units of the close views
it is drawn in (scale it with the object): markers and the cut are 1 long
along z; the blood pieces are particles' meshes, 1 across.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import Look, Model, blob, mesh_from, primitive, run, tube, wobble  # noqa: E402

MARKER = Look("Marker", (1.0, 0.85, 0.1), roughness=0.4, emissive=(0.55, 0.45, 0.05))
MARKER_RING = Look("MarkerRing", (1.0, 1.0, 0.9), roughness=0.4, emissive=(0.6, 0.6, 0.5))
WOUND = Look("Wound", (0.45, 0.02, 0.04), roughness=0.2)
WOUND_EDGE = Look("WoundEdge", (0.8, 0.35, 0.35), roughness=0.4)
BLOOD = Look("Blood", (0.55, 0.0, 0.02), roughness=0.1)
BLOOD_DARK = Look("DarkBlood", (0.32, 0.0, 0.02), roughness=0.15)


def cut_marker():
    """Where to cut: a glowing dashed line 1 long along z with a ring at each end."""
    m = Model("cut_marker")
    dashes = 7
    for k in range(dashes):
        z0 = -0.45 + 0.9 * k / dashes
        dash = tube("dash", [(0, 0.01, z0), (0, 0.01, z0 + 0.08)], 0.018, resolution=1, bevel_resolution=1)
        m.add(dash, MARKER)
    for z in (-0.5, 0.5):
        ring = primitive("torus", at=(0, 0.01, z), major_radius=0.045, minor_radius=0.012, major_segments=20,
                         minor_segments=6)
        m.add(ring, MARKER_RING)
    return m


def cut_wound():
    """A cut made: a dark red slit 1 long along z with swollen pink lips and beads of blood along it."""
    m = Model("cut_wound")
    n = 24
    verts, faces = [], []
    for k in range(n + 1):
        z = -0.5 + k / n
        w = 0.045 * math.sin(math.pi * k / n) ** 0.7
        verts += [(-w - 0.05, 0.0, z), (-w, 0.012, z), (0.0, -0.02, z), (w, 0.012, z), (w + 0.05, 0.0, z)]
    for k in range(n):
        a, b = 5 * k, 5 * (k + 1)
        faces += [(b + j, b + j + 1, a + j + 1, a + j) for j in range(4)]
    slots = []
    for k in range(n):
        slots += [1, 0, 0, 1]
    m.add(mesh_from("cut", verts, faces, slots, [WOUND, WOUND_EDGE]), WOUND, "cut", more=[WOUND_EDGE])
    for k in range(6):
        z = -0.35 + 0.7 * k / 5 + 0.03 * wobble((k, 0, 0))
        bead = primitive("uv_sphere", at=(0.01 * wobble((0, k, 0)), 0.01, z), size=(0.018, 0.012, 0.022),
                         segments=10, ring_count=6)
        m.add(bead, BLOOD, "blood")
    m.smooth_angle = 70
    return m


def blood_drop():
    """A falling drop of blood 1 tall and 0.6 across: round below, drawn to a point above."""
    m = Model("blood_drop")
    drop = primitive("uv_sphere", at=(0, 0, 0), size=(0.3, 0.3, 0.3), segments=16, ring_count=10)
    for v in drop.data.vertices:
        z = v.co.z  # the sphere's own up, before it is placed
        if z > 0:
            k = z  # 0..1 up the upper half
            v.co.x *= (1 - k) ** 1.5
            v.co.y *= (1 - k) ** 1.5
            v.co.z = z * 7.0 / 3.0
    m.add(drop, BLOOD)
    m.smooth_angle = 180
    return m


def blood_splat():
    """A splash of blood on a surface, 1 across: a flat pool with a ragged rim and droplets round it."""
    m = Model("blood_splat")
    balls = [((0, 0, 0), (0.22, 0.02, 0.2))]
    for k in range(9):
        a = 2 * math.pi * k / 9 + 0.3 * wobble((k, 1, 0))
        r = 0.2 + 0.06 * wobble((k, 2, 0))
        balls.append(((r * math.cos(a), 0, r * math.sin(a)), (0.07 + 0.02 * wobble((k, 3, 0)), 0.015, 0.06)))
    for k in range(7):
        a = 2 * math.pi * k / 7 + 0.7
        r = 0.38 + 0.07 * wobble((k, 4, 0))
        balls.append(((r * math.cos(a), 0, r * math.sin(a)), (0.025, 0.01, 0.025)))
    pool = blob("splat", balls, resolution=0.015)
    m.add(pool, BLOOD, "pool")
    core = blob("core", [((0.02, 0.004, -0.01), (0.12, 0.015, 0.1))], resolution=0.02)
    m.add(core, BLOOD_DARK, "pool")
    return m


run({"cut_marker": cut_marker, "cut_wound": cut_wound, "blood_drop": blood_drop, "blood_splat": blood_splat})
