"""The patient: the chest that opens on the table, the face and eyes, the whole body.

    blender -b --factory-startup -P tools/art/patient.py -- OUT.glb | FOLDER

Chest, patient_face and patient_eye keep the sizes the scenes were laid out
with (3 by 4 for the chest, a face 2.4 wide): the operating table's close
views are built at that scale. patient_body is life size, in metres.
All lie face up (+y), head to +z.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import (Look, Model, blob, lobed, lumpy, mesh_from, modifier, mottled, primitive, run,  # noqa: E402
                    smoothstep, subdivide, tube, veined, wobble)

SKIN = Look("Skin", (0.93, 0.72, 0.62), roughness=0.55, texture=mottled(3.0, (0.94, 0.9, 0.88)), size=512)
FLESH = Look("Flesh", (0.62, 0.08, 0.1), roughness=0.35, texture=mottled(5.0, (0.7, 0.6, 0.6)))
FAT = Look("Fat", (0.95, 0.85, 0.55), roughness=0.4)
BONE = Look("Bone", (0.92, 0.88, 0.78), roughness=0.6)
LUNG = Look("Lung", (0.66, 0.2, 0.22), roughness=0.4, texture=lobed(5.0, (0.75, 0.6, 0.65)))
HEART = Look("Heart", (0.6, 0.06, 0.08), roughness=0.3, texture=veined(2.5, (0.55, 0.45, 0.7), base=mottled(6.0, (0.8, 0.7, 0.7))))
LIP = Look("Lip", (0.78, 0.42, 0.42), roughness=0.4)
LID = Look("Lid", (0.86, 0.62, 0.53), roughness=0.55)
BROW = Look("Brow", (0.32, 0.22, 0.15), roughness=0.9)
HAIR = Look("Hair", (0.25, 0.17, 0.11), roughness=0.8, texture=mottled(30.0, (0.7, 0.7, 0.7)))
WHITE = Look("EyeWhite", (0.96, 0.96, 0.94), roughness=0.15)
IRIS = Look("Iris", (0.2, 0.32, 0.55), roughness=0.15)
PUPIL = Look("Pupil", (0.03, 0.03, 0.03), roughness=0.1)
GOWN = Look("Gown", (0.45, 0.62, 0.72), roughness=0.85, texture=mottled(14.0, (0.85, 0.85, 0.85)))


def grid(name, x0, x1, z0, z1, nx, nz, height):
    """A grid over x0..x1 by z0..z1 lifted to height(x, z)."""
    verts = [(x0 + (x1 - x0) * i / nx, 0.0, z0 + (z1 - z0) * j / nz) for j in range(nz + 1) for i in range(nx + 1)]
    verts = [(x, height(x, z), z) for x, _, z in verts]
    # Wound to face up (+y).
    faces = [((j + 1) * (nx + 1) + i, (j + 1) * (nx + 1) + i + 1, j * (nx + 1) + i + 1, j * (nx + 1) + i)
             for j in range(nz) for i in range(nx)]
    return mesh_from(name, verts, faces)


def fold(p, hinge_x, hinge_y, side):
    """The move that turns point p a quarter turn up about a hinge along z at (hinge_x, hinge_y)."""
    dx, dy = p.x - hinge_x, p.y - hinge_y
    if side < 0:  # the flap on -x turns up towards +x: (dx, dy) -> (-dy, dx)
        nx, ny = -dy, dx
    else:  # the flap on +x: (dx, dy) -> (dy, -dx)
        nx, ny = dy, -dx
    return (hinge_x + nx - p.x, hinge_y + ny - p.y, 0.0)


# ---- The chest on the table ----------------------------------------------------------


def chest_surface(x, z):
    """The closed chest's skin height: a rounded torso with the breast muscles' swell."""
    across = 1.0 - (x / 1.5) ** 2
    pecs = sum(0.05 * math.exp(-((x - sx) ** 2 / 0.25 + (z - 0.7) ** 2 / 0.35)) for sx in (-0.75, 0.75))
    sternum = -0.025 * math.exp(-(x ** 2) / 0.02)
    return 0.4 + 0.13 * across + pecs + sternum


def chest():
    """Two skin flaps 1.5 wide and 4 long meeting down the middle, over the opened
    body: a red cavity with the lungs and the heart. "Incision" parts the skin
    along the middle; "RibsLeft" and "RibsRight" turn the patient's left (+x) and
    right flap up about its outer edge, ribs and all."""
    m = Model("Chest")
    for side, part in ((-1, "right"), (1, "left")):
        x0, x1 = (-1.5, 0.0) if side < 0 else (0.0, 1.5)
        flap = grid("flap-" + part, x0, x1, -2.0, 2.0, 18, 40, chest_surface)
        modifier(flap, "SOLIDIFY", thickness=0.07, offset=-1.0, material_offset=1, material_offset_rim=2,
                 use_even_offset=True)
        m.add(flap, SKIN, part, more=[FLESH, FAT])
        # The ribs under each flap, across the chest, turning up with it.
        for z in (-1.55, -0.95, -0.35, 0.3, 0.95, 1.55):
            xs = [side * t for t in (1.45, 1.1, 0.7, 0.3, 0.12)]
            pts = [(x, chest_surface(x, z) - 0.1, z - 0.04 * abs(x)) for x in xs]
            rib = tube("rib", pts, 0.055, resolution=4, bevel_resolution=2)
            m.add(rib, BONE, part)
    # The cavity: a basin below the flaps, with the lungs either side and the heart
    # left of the middle, all below the closed skin.
    basin = grid("basin", -1.45, 1.45, -1.95, 1.95, 20, 28,
                 lambda x, z: 0.08 - 0.06 * (1 - (x / 1.45) ** 2) * (1 - (z / 1.95) ** 2))
    lumpy(basin, 0.03, 0.3)
    m.add(basin, FLESH, "cavity")
    for sx in (-0.78, 0.78):
        lung = blob("lung", [((sx, 0.16, 0.3), (0.55, 0.17, 1.0)), ((sx * 1.05, 0.14, -0.8), (0.5, 0.15, 0.75)),
                             ((sx * 0.85, 0.17, 1.2), (0.38, 0.15, 0.55))], resolution=0.05)
        m.add(lung, LUNG, "cavity")
    heart = blob("heart", [((0.1, 0.24, 0.1), (0.4, 0.14, 0.45)), ((0.28, 0.22, -0.35), (0.26, 0.12, 0.3))],
                 resolution=0.05)
    m.add(heart, HEART, "cavity")

    def incision(p, part):
        if part not in ("left", "right"):
            return None
        side = -1 if part == "right" else 1
        k = 1.0 - smoothstep(0.0, 0.55, abs(p.x))
        return (0.16 * side * k, -0.02 * k, 0.0)

    def ribs(which):
        def offset(p, part):
            if part != which:
                return None
            side = -1 if part == "right" else 1
            return fold(p, 1.5 * side, 0.4, side)
        return offset

    m.shape("Incision", incision)
    m.shape("RibsLeft", ribs("left"))
    m.shape("RibsRight", ribs("right"))
    m.shade = 0.5
    return m


run({"Chest": chest})
