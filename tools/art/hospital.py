"""The hospital's furniture and set pieces, life size in metres.

    blender -b --factory-startup -P tools/art/hospital.py -- OUT.glb | FOLDER

Each stands on the floor (y = 0) at its origin, its front (the side one
walks up to, or works at) towards -z. Walls and floors stay the scenes' boxes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import (Look, Model, bevel, lumpy, modifier, mottled, primitive, run,  # noqa: E402
                    subdivide, tube)

STEEL = Look("Steel", (0.78, 0.8, 0.83), roughness=0.3, metallic=1.0)
DARK = Look("DarkMetal", (0.3, 0.32, 0.35), roughness=0.4, metallic=0.8)
RUBBER = Look("Rubber", (0.12, 0.12, 0.13), roughness=0.8)
MATTRESS = Look("Mattress", (0.35, 0.55, 0.7), roughness=0.7)
SHEET = Look("Sheet", (0.94, 0.95, 0.96), roughness=0.85, texture=mottled(12.0, (0.9, 0.9, 0.92)))
BLANKET = Look("Blanket", (0.55, 0.72, 0.78), roughness=0.9, texture=mottled(25.0, (0.85, 0.85, 0.88)))
PAD = Look("Pad", (0.15, 0.2, 0.25), roughness=0.6)
PANEL = Look("Panel", (0.9, 0.91, 0.9), roughness=0.5)
LAMP_FACE = Look("LampLight", (1.0, 1.0, 0.95), roughness=0.2, emissive=(1.0, 0.98, 0.9))
SCREEN = Look("Screen", (0.02, 0.05, 0.03), roughness=0.1, emissive=(0.02, 0.12, 0.05))
TRACE = Look("Trace", (0.2, 1.0, 0.4), roughness=0.2, emissive=(0.2, 1.0, 0.4))
TRACE2 = Look("Trace2", (1.0, 0.9, 0.2), roughness=0.2, emissive=(0.9, 0.8, 0.1))
CASE = Look("Case", (0.85, 0.86, 0.84), roughness=0.5)
DOOR = Look("Door", (0.55, 0.7, 0.68), roughness=0.5)
FRAME = Look("Frame", (0.8, 0.8, 0.78), roughness=0.4, metallic=0.3)
GLASS = Look("Window", (0.6, 0.75, 0.85), roughness=0.05)
WOOD = Look("Wood", (0.62, 0.45, 0.3), roughness=0.6, texture=mottled(8.0, (0.8, 0.72, 0.68)))
DESK = Look("Desk", (0.9, 0.9, 0.88), roughness=0.4)
SIGN = Look("Sign", (0.85, 0.12, 0.12), roughness=0.4, emissive=(0.6, 0.05, 0.05))
SIGN_WHITE = Look("SignWhite", (0.95, 0.95, 0.95), roughness=0.4, emissive=(0.6, 0.6, 0.6))
SEAT = Look("Seat", (0.25, 0.45, 0.65), roughness=0.6)
RAIL = Look("Rail", (0.75, 0.77, 0.8), roughness=0.3, metallic=0.8)
WALL_PANEL = Look("WallPanel", (0.78, 0.86, 0.84), roughness=0.6)
CEILING_LIGHT = Look("CeilingLight", (0.95, 0.97, 1.0), roughness=0.2, emissive=(0.9, 0.92, 0.95))
NIGHT_LIGHT = Look("NightLight", (0.35, 0.4, 0.5), roughness=0.2, emissive=(0.12, 0.14, 0.2))
NIGHT_PANEL = Look("NightPanel", (0.25, 0.3, 0.32), roughness=0.6)
EXIT = Look("Exit", (0.1, 0.8, 0.3), roughness=0.3, emissive=(0.1, 0.9, 0.3))
LEAF = Look("Leaf", (0.2, 0.5, 0.22), roughness=0.6)
POT = Look("PlantPot", (0.7, 0.4, 0.25), roughness=0.7)


def box(at, size, look_bevel=0.0, segments=2):
    """A box centred at `at` with full sizes `size`, its edges rounded by `look_bevel`."""
    b = primitive("cube", at=at, size=tuple(s / 2 for s in size))
    if look_bevel:
        bevel(b, look_bevel, segments)
    return b


def caster(m, at):
    """A swivel wheel under a leg at `at` (the floor under it)."""
    x, _, z = at
    m.add(primitive("cylinder", at=(x, 0.05, z), size=(0.05, 0.02, 0.05), turn=(0, 0, 90), vertices=12), RUBBER)
    m.add(box((x, 0.09, z), (0.04, 0.04, 0.03)), DARK)


def ward_bed():
    """A ward bed 2.1 m long (z) and 1 m wide, mattress top at 0.6 m: steel frame on
    wheels, head and foot boards (head to +z), a made-up sheet and blanket, a pillow and side rails."""
    m = Model("ward_bed")
    m.add(box((0, 0.4, 0), (0.92, 0.06, 2.0), 0.01), STEEL)
    for x in (-0.42, 0.42):
        for z in (-0.95, 0.95):
            m.add(primitive("cylinder", at=(x, 0.25, z), size=(0.02, 0.17, 0.02), vertices=10), STEEL)
            caster(m, (x, 0, z))
    for z, h in ((1.02, 1.0), (-1.02, 0.8)):
        board = box((0, h / 2 + 0.2, z), (0.98, h - 0.2, 0.04), 0.015, 3)
        m.add(board, WOOD)
        m.add(tube("top", [(-0.5, h + 0.1, z), (0.0, h + 0.13, z), (0.5, h + 0.1, z)], 0.02), STEEL)
    mattress = box((0, 0.5, 0), (0.88, 0.14, 1.96), 0.05, 3)
    m.add(mattress, MATTRESS)
    sheet = box((0, 0.575, -0.1), (0.94, 0.02, 1.7))
    subdivide(sheet, 2)
    m.add(lumpy(sheet, 0.012, 0.3), BLANKET)
    fold = box((0, 0.585, 0.75), (0.94, 0.03, 0.14), 0.012)
    m.add(fold, SHEET)
    pillow = primitive("uv_sphere", at=(0, 0.62, 0.82), size=(0.32, 0.07, 0.18), segments=16, ring_count=8)
    m.add(pillow, SHEET)
    for x in (-0.49, 0.49):
        m.add(tube("rail", [(x, 0.62, 0.6), (x, 0.78, 0.5), (x, 0.78, -0.3), (x, 0.62, -0.4)], 0.012,
                   resolution=4), RAIL)
    m.shade = 0.4
    return m


def theatre_table():
    """An operating table 2 m long (z) and 0.55 m wide, its pads at 0.95 m: a column on a
    broad foot, the black padded top in three sections, a head rest (+z), two arm boards."""
    m = Model("theatre_table")
    m.add(box((0, 0.04, 0), (0.6, 0.08, 1.1), 0.02, 3), DARK)
    m.add(box((0, 0.45, 0), (0.3, 0.8, 0.4), 0.03, 3), STEEL)
    m.add(box((0, 0.86, 0), (0.56, 0.04, 1.9), 0.01), STEEL)
    for z0, z1 in ((-0.95, -0.3), (-0.28, 0.38), (0.4, 0.9)):
        m.add(box((0, 0.91, (z0 + z1) / 2), (0.54, 0.07, z1 - z0 - 0.01), 0.025, 3), PAD)
    m.add(box((0, 0.9, 1.02), (0.26, 0.06, 0.2), 0.025, 3), PAD)
    for side in (-1, 1):
        m.add(box((side * 0.52, 0.9, 0.35), (0.5, 0.05, 0.15), 0.02, 3), PAD)
        m.add(box((side * 0.3, 0.86, 0.35), (0.06, 0.04, 0.06)), STEEL)
        m.add(tube("rail", [(side * 0.29, 0.84, -0.9), (side * 0.29, 0.84, 0.9)], 0.008), STEEL)
    return m


def surgical_lamp():
    """A ceiling lamp: a mount at the origin (the ceiling), an arm reaching 1.2 m
    out along +x and down, and a round head 0.7 m across facing down, its lit face at y = -1.1."""
    m = Model("surgical_lamp")
    m.add(primitive("cylinder", at=(0, -0.05, 0), size=(0.15, 0.05, 0.15), vertices=20), CASE)
    m.add(tube("arm", [(0, -0.1, 0), (0.1, -0.35, 0), (0.7, -0.45, 0), (1.2, -0.7, 0)], 0.035, resolution=6), CASE)
    m.add(primitive("uv_sphere", at=(1.2, -0.72, 0), size=(0.06, 0.06, 0.06), segments=12, ring_count=6), DARK)
    m.add(tube("yoke", [(1.2, -0.72, 0), (1.2, -0.85, 0)], 0.025), CASE)
    head = primitive("uv_sphere", at=(1.2, -0.95, 0), size=(0.36, 0.13, 0.36), segments=32, ring_count=12)
    m.add(head, CASE)
    m.add(primitive("cylinder", at=(1.2, -1.08, 0), size=(0.3, 0.01, 0.3), vertices=32), LAMP_FACE)
    for k in range(6):
        a = 2 * math.pi * k / 6
        m.add(primitive("cylinder", at=(1.2 + 0.18 * math.cos(a), -1.09, 0.18 * math.sin(a)),
                        size=(0.07, 0.008, 0.07), vertices=16), LAMP_FACE)
    m.add(tube("handle", [(1.2, -1.08, 0), (1.2, -1.2, 0)], 0.02), STEEL)
    return m


def heart_monitor():
    """A patient monitor on a wheeled stand: the screen (0.45 by 0.35 m, facing -z)
    at 1.4 m shows a green heart trace and a yellow one over a dark glass."""
    m = Model("heart_monitor")
    for k in range(5):
        a = 2 * math.pi * k / 5
        m.add(tube("leg", [(0, 0.1, 0), (0.3 * math.cos(a), 0.06, 0.3 * math.sin(a))], 0.015), DARK)
        caster(m, (0.3 * math.cos(a), 0, 0.3 * math.sin(a)))
    m.add(primitive("cylinder", at=(0, 0.65, 0), size=(0.022, 0.58, 0.022), vertices=12), STEEL)
    m.add(box((0, 1.4, 0.02), (0.5, 0.4, 0.12), 0.03, 3), CASE)
    m.add(box((0, 1.42, -0.045), (0.42, 0.3, 0.01)), SCREEN)
    for row, look, y in ((0, TRACE, 1.49), (1, TRACE2, 1.38)):
        pts = []
        for k in range(24):
            x = -0.19 + 0.38 * k / 23
            beat = k % 8
            dy = {2: 0.01, 3: 0.06, 4: -0.03, 5: 0.012}.get(beat, 0.0) if row == 0 else 0.02 * math.sin(k * 0.8)
            pts.append((x, y + dy, -0.052))
        m.add(tube("trace", pts, 0.003, resolution=2, bevel_resolution=0), look)
    m.add(box((0.17, 1.3, -0.045), (0.05, 0.03, 0.01)), TRACE)
    m.add(box((0, 1.63, 0.02), (0.12, 0.04, 0.06), 0.01), DARK)
    return m


def trolley():
    """An instrument trolley 0.8 m long (x) and 0.5 m deep: two steel trays with raised
    rims at 0.9 m and 0.3 m on four posts with wheels, a push handle on +x."""
    m = Model("trolley")
    for y in (0.3, 0.9):
        m.add(box((0, y, 0), (0.8, 0.02, 0.5)), STEEL)
        for x0, z0, sx, sz in ((0, -0.25, 0.8, 0.01), (0, 0.25, 0.8, 0.01), (-0.4, 0, 0.01, 0.5), (0.4, 0, 0.01, 0.5)):
            m.add(box((x0, y + 0.025, z0), (sx, 0.05, sz)), STEEL)
    for x in (-0.38, 0.38):
        for z in (-0.23, 0.23):
            m.add(primitive("cylinder", at=(x, 0.5, z), size=(0.012, 0.42, 0.012), vertices=8), STEEL)
            caster(m, (x, 0, z))
    m.add(tube("handle", [(0.38, 0.9, -0.2), (0.5, 1.0, -0.2), (0.5, 1.0, 0.2), (0.38, 0.9, 0.2)], 0.012,
               resolution=4), STEEL)
    m.add(box((-0.1, 0.93, 0), (0.35, 0.02, 0.25), 0.005), Look("Towel", (0.3, 0.55, 0.5), roughness=0.9))
    return m


def door():
    """A hospital door 1 m wide and 2.1 m tall in its frame, hinged on -x: its leaf
    (at z = 0) has a wired window, a push plate and handle on -z, and a kick plate."""
    m = Model("door")
    m.add(box((0, 1.05, 0), (0.96, 2.08, 0.05), 0.01), DOOR)
    for x, w in ((-0.53, 0.08), (0.53, 0.08)):
        m.add(box((x, 1.07, 0), (w, 2.14, 0.12), 0.01), FRAME)
    m.add(box((0, 2.16, 0), (1.14, 0.08, 0.12), 0.01), FRAME)
    m.add(box((0.1, 1.55, 0), (0.3, 0.45, 0.055)), GLASS)
    m.add(box((0.1, 1.55, -0.03), (0.36, 0.51, 0.01)), FRAME)
    m.add(box((0, 0.15, -0.03), (0.9, 0.28, 0.01)), STEEL)
    m.add(box((0.35, 1.2, -0.03), (0.1, 0.3, 0.01)), STEEL)
    m.add(tube("handle", [(0.38, 1.0, -0.03), (0.38, 1.0, -0.07), (0.25, 1.0, -0.07)], 0.012), STEEL)
    for y in (0.35, 1.05, 1.85):
        m.add(primitive("cylinder", at=(-0.485, y, 0), size=(0.012, 0.06, 0.012), vertices=8), STEEL)
    return m


def hospital_hall():
    """The entrance hall's reception, 5 m across (x): a curved desk 1.1 m tall with a
    worktop, a lit red-cross sign above on a post, a row of waiting seats to the
    side (+x) and a potted plant."""
    m = Model("hospital_hall")
    pts = [(-1.6, 0, 0.2), (-0.8, 0, -0.15), (0, 0, -0.25), (0.8, 0, -0.15), (1.6, 0, 0.2)]
    front = tube("desk", [(x, 0.55, z) for x, _, z in pts], 0.3, resolution=8, bevel_resolution=1)
    front.data.bevel_depth = 0
    front.data.extrude = 0.55
    front.data.use_fill_caps = True
    modifier(front, "SOLIDIFY", thickness=0.3)
    m.add(front, DESK)
    m.add(tube("worktop", [(x, 1.12, z + 0.1) for x, _, z in pts], 0.03, resolution=8), WOOD)
    m.add(box((0, 1.12, 0.35), (3.0, 0.04, 0.5), 0.01), WOOD)
    m.add(primitive("cylinder", at=(0, 2.0, 1.0), size=(0.04, 0.9, 0.04), vertices=10), STEEL)
    m.add(box((0, 2.6, 0.98), (0.9, 0.9, 0.06), 0.02), SIGN_WHITE)
    m.add(box((0, 2.6, 0.94), (0.55, 0.16, 0.03)), SIGN)
    m.add(box((0, 2.6, 0.94), (0.16, 0.55, 0.03)), SIGN)
    for k in range(4):
        x = 2.2 + 0.55 * k
        m.add(box((x, 0.45, -0.6), (0.48, 0.06, 0.45), 0.02, 3), SEAT)
        m.add(box((x, 0.75, -0.38), (0.48, 0.5, 0.05), 0.02, 3), SEAT)
    m.add(box((3.0, 0.4, -0.6), (2.2, 0.04, 0.08)), DARK)
    for x in (2.0, 4.0):
        m.add(primitive("cylinder", at=(x, 0.2, -0.6), size=(0.02, 0.2, 0.02), vertices=8), DARK)
    m.add(primitive("cylinder", at=(-2.3, 0.22, -0.3), size=(0.2, 0.22, 0.2), vertices=16, radius=1.0), POT)
    for k in range(7):
        a = 2 * math.pi * k / 7
        m.add(tube("leaf", [(-2.3, 0.4, -0.3), (-2.3 + 0.25 * math.cos(a), 0.9, -0.3 + 0.25 * math.sin(a)),
                            (-2.3 + 0.45 * math.cos(a), 0.8, -0.3 + 0.45 * math.sin(a))], 0.04,
                   radii=[0.3, 1.0, 0.2], resolution=4, bevel_resolution=1), LEAF)
    return m


def corridor(name, lit, panel, night):
    """A corridor piece 4 m long (z) between walls 2.4 m apart (x = +-1.2), 3 m
    high: wall panels to hand height, handrails both sides, skirting, ceiling lights
    and the ceiling itself; pieces join end to end along z."""
    m = Model(name)
    for side in (-1, 1):
        x = side * 1.19
        m.add(box((x, 0.55, 0), (0.02, 1.1, 4.0)), panel)
        m.add(box((x, 0.05, 0), (0.03, 0.1, 4.0)), DARK)
        m.add(tube("rail", [(side * 1.12, 0.9, -2.0), (side * 1.12, 0.9, 2.0)], 0.025, resolution=2), RAIL)
        for z in (-1.5, 0.0, 1.5):
            m.add(box((side * 1.16, 0.9, z), (0.06, 0.04, 0.04)), RAIL)
        for z in (-1.0, 1.0):
            m.add(box((side * 1.18, 1.1, z), (0.03, 0.02, 0.6)), RAIL)
    m.add(box((0, 3.0, 0), (2.4, 0.04, 4.0)), Look("Ceiling", (0.3, 0.32, 0.35) if night else (0.92, 0.93, 0.92),
                                                    roughness=0.8))
    for z in (-1.0, 1.0):
        m.add(box((0, 2.97, z), (0.6, 0.03, 1.2), 0.005), lit)
    if night:
        m.add(box((0, 2.6, 1.95), (0.45, 0.18, 0.05), 0.01), EXIT)
        m.add(box((-0.12, 2.6, 1.92), (0.08, 0.1, 0.01)), SIGN_WHITE)
    return m


def hospital_corridor():
    """A day corridor piece, brightly lit (see corridor)."""
    return corridor("hospital_corridor", CEILING_LIGHT, WALL_PANEL, False)


def night_corridor():
    """The same corridor at night: dark panels and ceiling, the lights dimmed to a
    blue glow, a green exit sign over the far end (+z)."""
    return corridor("night_corridor", NIGHT_LIGHT, NIGHT_PANEL, True)


run({"ward_bed": ward_bed, "theatre_table": theatre_table, "surgical_lamp": surgical_lamp,
     "heart_monitor": heart_monitor, "trolley": trolley, "door": door, "hospital_hall": hospital_hall,
     "hospital_corridor": hospital_corridor, "night_corridor": night_corridor})
