"""The surgical instruments, life size in metres, and the lever with its machine.

    blender -b --factory-startup -P tools/art/instruments.py -- OUT.glb | FOLDER

Hand-held instruments lie flat (their broad side up, +y), the working end
to +z and the grip towards -z, with the origin where the hand holds them.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import Look, Model, bevel, brushed, mesh_from, modifier, primitive, run, tube  # noqa: E402

STEEL = Look("Steel", (0.8, 0.82, 0.86), roughness=0.25, metallic=1.0, texture=brushed(60.0, (0.85, 0.85, 0.87)))
DARK_STEEL = Look("DarkSteel", (0.45, 0.47, 0.5), roughness=0.35, metallic=1.0)
BLUE_GRIP = Look("Grip", (0.2, 0.35, 0.75), roughness=0.6)
ORANGE = Look("Handle", (0.75, 0.35, 0.12), roughness=0.5)
GLASS = Look("Barrel", (0.85, 0.9, 0.95), roughness=0.05)
FLUID = Look("Fluid", (0.3, 0.6, 0.95), roughness=0.1)
RUBBER = Look("Rubber", (0.2, 0.22, 0.25), roughness=0.8)
RED = Look("Red", (0.85, 0.15, 0.12), roughness=0.45)
PANEL = Look("Panel", (0.45, 0.5, 0.58), roughness=0.5)
SCREEN = Look("Slot", (0.1, 0.12, 0.1), roughness=0.3, emissive=(0.05, 0.3, 0.12))
LIGHT_GREEN = Look("Lamp", (0.3, 0.9, 0.4), roughness=0.3, emissive=(0.2, 0.8, 0.3))
YELLOW = Look("Warning", (0.95, 0.8, 0.1), roughness=0.5)


def blade_profile(name, outline, thickness):
    """A flat plate from a game-space outline (x, z) in the y = 0 plane, `thickness` thick."""
    verts = [(x, 0.0, z) for x, z in outline]
    obj = mesh_from(name, verts, [list(range(len(verts)))[::-1]])
    modifier(obj, "SOLIDIFY", thickness=thickness, offset=0.0)
    return obj


def scalpel():
    """A scalpel 16 cm long: a flat steel handle with a grooved grip and a curved blade to +z."""
    m = Model("scalpel")
    handle = primitive("cube", at=(0, 0, -0.04), size=(0.006, 0.0025, 0.05))
    bevel(handle, 0.0012, 2)
    m.add(handle, STEEL)
    for k in range(6):
        ridge = primitive("cube", at=(0, 0.0026, -0.07 + 0.012 * k), size=(0.0045, 0.0006, 0.002))
        m.add(ridge, DARK_STEEL)
    blade = blade_profile("blade", [(-0.004, 0.01), (0.005, 0.01), (0.0065, 0.025), (0.004, 0.036),
                                    (-0.002, 0.042), (-0.004, 0.035)], 0.0006)
    m.add(blade, STEEL, "blade")
    return m


def scissors():
    """Surgical scissors 15 cm long, closed: two blades to +z crossing at a pivot
    screw, two ring handles to -z."""
    m = Model("scissors")
    for side in (-1, 1):
        blade = blade_profile("blade", [(0, 0.0), (side * 0.005, 0.005), (side * 0.002, 0.07), (0, 0.072),
                                        (-side * 0.0015, 0.04), (-side * 0.002, 0.0)], 0.0022)
        m.add(blade, STEEL)
        shank = tube("shank", [(0, 0, 0), (side * 0.006, 0, -0.03), (side * 0.011, 0, -0.05)], 0.0022,
                     bevel_resolution=2)
        m.add(shank, STEEL)
        ring = primitive("torus", at=(side * 0.016, 0, -0.062), major_radius=0.011, minor_radius=0.0022,
                         major_segments=24, minor_segments=8)
        m.add(ring, STEEL)
    screw = primitive("cylinder", at=(0, 0, 0), size=(0.0035, 0.0015, 0.0035), vertices=12)
    m.add(screw, DARK_STEEL)
    return m


def syringe():
    """A syringe 14 cm long lying along z, needle to +z: a clear barrel with blue
    fluid, finger flange, plunger. "Push" drives the plunger 5 cm in and empties
    the barrel."""
    m = Model("syringe")
    barrel = primitive("cylinder", at=(0, 0, 0.0), size=(0.009, 0.04, 0.009), turn=(90, 0, 0), vertices=20)
    modifier(barrel, "SOLIDIFY", thickness=0.0008)
    m.add(barrel, GLASS, "barrel")
    fluid = primitive("cylinder", at=(0, 0, 0.005), size=(0.0078, 0.035, 0.0078), turn=(90, 0, 0), vertices=20)
    m.add(fluid, FLUID, "fluid")
    flange = primitive("cube", at=(0, 0, -0.04), size=(0.018, 0.0015, 0.005))
    bevel(flange, 0.001)
    m.add(flange, GLASS, "barrel")
    tip = primitive("cone", at=(0, 0, 0.046), size=(0.006, 0.006, 0.006), turn=(90, 0, 0), vertices=16,
                    radius1=1.0, radius2=0.3, depth=2.0)
    m.add(tip, GLASS, "barrel")
    needle = primitive("cylinder", at=(0, 0, 0.07), size=(0.0005, 0.022, 0.0005), turn=(90, 0, 0), vertices=8)
    m.add(needle, STEEL, "needle")
    rod = primitive("cube", at=(0, 0, -0.045), size=(0.002, 0.002, 0.045))
    m.add(rod, RUBBER, "plunger")
    cross = primitive("cube", at=(0, 0, -0.045), size=(0.006, 0.0008, 0.045))
    m.add(cross, RUBBER, "plunger")
    stopper = primitive("cylinder", at=(0, 0, -0.03), size=(0.0079, 0.003, 0.0079), turn=(90, 0, 0), vertices=20)
    m.add(stopper, RUBBER, "plunger")
    thumb = primitive("cylinder", at=(0, 0, -0.09), size=(0.011, 0.0012, 0.011), turn=(90, 0, 0), vertices=20)
    m.add(thumb, RUBBER, "plunger")

    def push(p, part):
        if part == "plunger":
            return (0.0, 0.0, 0.05)
        if part == "fluid":
            # The fluid's back end follows the stopper; its front stays.
            t = (0.04 - p.z) / 0.07
            return (0.0, 0.0, 0.05 * max(0.0, min(1.0, t)))
        return None

    m.shape("Push", push)
    return m


def bone_saw():
    """A bone saw 45 cm long: a toothed blade to +z in a steel back, and an orange handle towards -z."""
    m = Model("bone_saw")
    teeth = [(0.0, 0.0)]
    n = 40
    for k in range(n):
        z = 0.02 + 0.3 * k / n
        teeth += [(-0.006, z), (0.0, z + 0.3 / n / 2)]
    outline = [(0.035, 0.0), (0.035, 0.32), (0.0, 0.33)] + [(x, z) for x, z in reversed(teeth)]
    blade = blade_profile("blade", [(x - 0.035, z) for x, z in outline], 0.001)
    m.add(blade, STEEL, "blade")
    spine = primitive("cube", at=(0.0, 0, 0.17), size=(0.004, 0.006, 0.16))
    bevel(spine, 0.001)
    m.add(spine, DARK_STEEL)
    handle = primitive("cube", at=(-0.012, 0, -0.06), size=(0.03, 0.012, 0.06))
    bevel(handle, 0.006, 3)
    m.add(handle, ORANGE)
    hole = primitive("torus", at=(-0.012, 0, -0.06), turn=(0, 0, 0), major_radius=0.016, minor_radius=0.004,
                     major_segments=20, minor_segments=8)
    m.add(hole, ORANGE)
    return m


def cutter():
    """A rib cutter 25 cm long: two heavy jaws to +z on a pivot, blue handles to -z, slightly open."""
    m = Model("cutter")
    for side in (-1, 1):
        jaw = tube("jaw", [(0, 0, 0), (side * 0.01, 0, 0.04), (side * 0.004, 0, 0.07)], 0.006,
                   radii=[1.0, 0.9, 0.5], bevel_resolution=2)
        m.add(jaw, STEEL)
        arm = tube("arm", [(0, 0, 0), (side * 0.015, 0, -0.06), (side * 0.03, 0, -0.17)], 0.005, bevel_resolution=2)
        m.add(arm, STEEL)
        grip = tube("grip", [(side * 0.02, 0, -0.09), (side * 0.03, 0, -0.17)], 0.009, bevel_resolution=3)
        m.add(grip, BLUE_GRIP)
    pivot = primitive("cylinder", at=(0, 0, 0), size=(0.01, 0.009, 0.01), vertices=16)
    m.add(pivot, DARK_STEEL)
    return m


def forceps():
    """Tissue forceps 14 cm long: two sprung steel prongs joined at -z, tips to +z, with ribbed grips."""
    m = Model("forceps")
    for side in (-1, 1):
        prong = tube("prong", [(0, 0, -0.07), (side * 0.006, 0, -0.03), (side * 0.004, 0, 0.03),
                               (side * 0.0008, 0, 0.07)], 0.0016, radii=[1.6, 1.5, 1.0, 0.5], bevel_resolution=1)
        m.add(prong, STEEL)
        for k in range(5):
            rib = primitive("cube", at=(side * 0.0062, 0.0015, -0.02 + 0.006 * k), size=(0.0025, 0.0006, 0.0012))
            m.add(rib, DARK_STEEL)
    return m


def clamp():
    """A haemostatic clamp 14 cm long: short serrated jaws to +z, a ratchet and ring handles to -z."""
    m = Model("clamp")
    for side in (-1, 1):
        jaw = tube("jaw", [(0, 0, 0), (side * 0.003, 0, 0.025), (side * 0.0015, 0, 0.045)], 0.0022,
                   bevel_resolution=1)
        m.add(jaw, STEEL)
        shank = tube("shank", [(0, 0, 0), (side * 0.007, 0, -0.04), (side * 0.013, 0, -0.06)], 0.002,
                     bevel_resolution=1)
        m.add(shank, STEEL)
        ring = primitive("torus", at=(side * 0.016, 0, -0.072), major_radius=0.009, minor_radius=0.002,
                         major_segments=20, minor_segments=8)
        m.add(ring, STEEL)
        tooth = primitive("cube", at=(side * 0.008, 0, -0.05), size=(0.004, 0.0015, 0.0015))
        m.add(tooth, DARK_STEEL)
    box = primitive("cylinder", at=(0, 0, 0), size=(0.003, 0.0025, 0.003), vertices=12)
    m.add(box, DARK_STEEL)
    return m


def lever():
    """The lever the machine takes: a red knob on a steel shaft 30 cm long, along +y from its foot at the origin."""
    m = Model("lever")
    shaft = primitive("cylinder", at=(0, 0.15, 0), size=(0.012, 0.15, 0.012), vertices=16)
    m.add(shaft, STEEL)
    knob = primitive("uv_sphere", at=(0, 0.31, 0), size=(0.03, 0.03, 0.03), segments=20, ring_count=10)
    m.add(knob, RED)
    foot = primitive("cylinder", at=(0, 0.01, 0), size=(0.025, 0.01, 0.025), vertices=16)
    bevel(foot, 0.003)
    m.add(foot, DARK_STEEL)
    return m


def lever_machine():
    """The machine the lever fits: a grey cabinet 1 m wide (x), 2.4 m tall, 3 m long (z)
    standing on the floor at the origin, with a glowing slot for the lever on its
    -x face at 1.5 m, a dial panel and lamps."""
    m = Model("lever_machine")
    body = primitive("cube", at=(0, 1.2, 0), size=(0.5, 1.2, 1.5))
    bevel(body, 0.04, 3)
    m.add(body, PANEL)
    base = primitive("cube", at=(0, 0.05, 0), size=(0.55, 0.05, 1.55))
    bevel(base, 0.01)
    m.add(base, DARK_STEEL)
    slot = primitive("cube", at=(-0.5, 1.5, 0), size=(0.02, 0.45, 0.05))
    m.add(slot, SCREEN)
    plate = primitive("cube", at=(-0.505, 1.5, 0), size=(0.01, 0.55, 0.16))
    bevel(plate, 0.005)
    m.add(plate, DARK_STEEL)
    for k, z in enumerate((-1.0, -0.7, 0.7, 1.0)):
        dial = primitive("cylinder", at=(-0.51, 1.9, z), size=(0.09, 0.015, 0.09), turn=(0, 0, 90), vertices=24)
        m.add(dial, DARK_STEEL)
        face = primitive("cylinder", at=(-0.525, 1.9, z), size=(0.075, 0.004, 0.075), turn=(0, 0, 90), vertices=24)
        m.add(face, GLASS)
        lamp = primitive("uv_sphere", at=(-0.5, 1.1, z), size=(0.04, 0.04, 0.04), segments=12, ring_count=6)
        m.add(lamp, LIGHT_GREEN if k % 2 else RED)
    stripe = primitive("cube", at=(-0.505, 0.3, 0), size=(0.01, 0.06, 1.3))
    m.add(stripe, YELLOW)
    for z in (-1.2, 1.2):
        vent = primitive("cube", at=(-0.505, 0.7, z), size=(0.01, 0.25, 0.18))
        m.add(vent, RUBBER)
    return m


run({"scalpel": scalpel, "scissors": scissors, "syringe": syringe, "bone_saw": bone_saw, "cutter": cutter,
     "forceps": forceps, "clamp": clamp, "lever": lever, "lever_machine": lever_machine})
