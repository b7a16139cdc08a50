"""The organs the operations work on, life size in metres, and the mouth mask.

    blender -b --factory-startup -P tools/art/organs.py -- OUT.glb | FOLDER

Each lies as it would in a patient on the table: front up (+y), head to +z,
the patient's left to +x, its origin at its middle.
"""

import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import (Look, Model, blob, lobed, lumpy, modifier, mottled, primitive, run,  # noqa: E402
                    smoothstep, subdivide, tube, veined)

LUNG = Look("Lung", (0.85, 0.48, 0.5), roughness=0.45, texture=lobed(60.0, (0.8, 0.6, 0.62)), size=512)
AIRWAY = Look("Airway", (0.9, 0.82, 0.78), roughness=0.5, texture=mottled(80.0, (0.9, 0.88, 0.86)))
HEART = Look("Heart", (0.62, 0.08, 0.1), roughness=0.3,
             texture=veined(18.0, (0.5, 0.42, 0.75), base=mottled(40.0, (0.8, 0.7, 0.7))), size=512)
FAT = Look("Fat", (0.95, 0.85, 0.5), roughness=0.4, texture=mottled(90.0, (0.9, 0.85, 0.8)))
INSIDE = Look("HeartInside", (0.45, 0.04, 0.06), roughness=0.25, texture=mottled(50.0, (0.75, 0.7, 0.7)))
ARTERY = Look("Artery", (0.75, 0.12, 0.12), roughness=0.35)
VEIN = Look("Vein", (0.3, 0.2, 0.55), roughness=0.35)
LIVER = Look("Liver", (0.45, 0.12, 0.1), roughness=0.25, texture=lobed(45.0, (0.8, 0.7, 0.68)), size=512)
NEW_LIVER = Look("NewLiver", (0.62, 0.2, 0.15), roughness=0.2, texture=mottled(30.0, (0.88, 0.82, 0.8)), size=512)
GALL = Look("GallBladder", (0.35, 0.55, 0.25), roughness=0.3)
PANCREAS = Look("Pancreas", (0.93, 0.72, 0.55), roughness=0.5, texture=lobed(120.0, (0.8, 0.68, 0.6)))
BOWEL = Look("Bowel", (0.88, 0.55, 0.5), roughness=0.3, texture=veined(30.0, (0.7, 0.45, 0.5),
                                                                        base=mottled(60.0, (0.9, 0.85, 0.85))))
COLON = Look("Colon", (0.82, 0.6, 0.48), roughness=0.35, texture=mottled(40.0, (0.85, 0.8, 0.78)))
WHITE = Look("EyeWhite", (0.96, 0.95, 0.92), roughness=0.15, texture=veined(40.0, (0.95, 0.6, 0.6)), size=512)
IRIS = Look("Iris", (0.25, 0.45, 0.3), roughness=0.2)
PUPIL = Look("Pupil", (0.02, 0.02, 0.02), roughness=0.05)
LENS = Look("Lens", (0.8, 0.85, 0.9), roughness=0.02)
MUSCLE = Look("EyeMuscle", (0.7, 0.2, 0.2), roughness=0.5)
MASK = Look("Mask", (0.75, 0.88, 0.95), roughness=0.1)
CUFF = Look("Cuff", (0.35, 0.6, 0.85), roughness=0.6)
CONNECTOR = Look("Connector", (0.9, 0.9, 0.9), roughness=0.4)
TUBING = Look("Tubing", (0.4, 0.65, 0.9), roughness=0.3)


def lungs():
    """Both lungs, 26 cm tall and 30 cm across, on the windpipe and its two bronchi;
    the left lung (on +x) smaller, with the notch where the heart lies."""
    m = Model("lungs")
    for side in (-1, 1):
        k = 0.9 if side > 0 else 1.0
        balls = [((side * 0.075, 0.0, 0.02), (0.06 * k, 0.06, 0.1)), ((side * 0.085, 0.0, -0.06), (0.07 * k, 0.065, 0.07)),
                 ((side * 0.06, 0.0, 0.08), (0.04 * k, 0.045, 0.05)), ((side * 0.1, -0.01, -0.02), (0.05, 0.06, 0.09))]
        lobes = blob("lung", balls, resolution=0.011)
        m.add(lobes, LUNG, "lung")
    trachea = tube("trachea", [(0, 0.01, 0.2), (0, 0.01, 0.12), (0, 0.0, 0.07)], 0.009, bevel_resolution=3)
    m.add(trachea, AIRWAY)
    for side in (-1, 1):
        bronchus = tube("bronchus", [(0, 0.0, 0.07), (side * 0.025, 0.0, 0.05), (side * 0.05, -0.005, 0.02)], 0.006)
        m.add(bronchus, AIRWAY)
    for k in range(6):
        ring = primitive("torus", at=(0, 0.01, 0.19 - 0.017 * k), turn=(90, 0, 0), major_radius=0.0095,
                         minor_radius=0.0016, major_segments=16, minor_segments=6)
        m.add(ring, AIRWAY)
    m.shade = 0.5
    return m


def heart_shape(name, scale=1.0):
    """The heart's body: ventricles to the apex (down and to the patient's left), atria on top."""
    s = scale
    return blob(name, [((0.0, 0.0, 0.0), (0.045 * s, 0.04 * s, 0.05 * s)),
                       ((0.02 * s, -0.005, -0.045 * s), (0.03 * s, 0.032 * s, 0.04 * s)),
                       ((0.035 * s, -0.01, -0.075 * s), (0.014 * s, 0.016 * s, 0.016 * s)),
                       ((-0.03 * s, 0.005, 0.035 * s), (0.03 * s, 0.03 * s, 0.025 * s)),
                       ((0.03 * s, 0.0, 0.04 * s), (0.025 * s, 0.026 * s, 0.022 * s))], resolution=0.006)


def heart():
    """A heart 12 cm long with the aorta, the pulmonary artery and the great veins
    on top and the coronary fat along its grooves. "Beat" squeezes the ventricles
    (the lower part shrinks towards its middle) and swells the atria a little."""
    m = Model("heart")
    m.add(heart_shape("heart"), HEART, "heart")
    aorta = tube("aorta", [(0.0, 0.01, 0.03), (0.0, 0.015, 0.08), (-0.025, 0.01, 0.105), (-0.045, -0.01, 0.09)],
                 0.013, bevel_resolution=3)
    m.add(aorta, ARTERY, "vessel")
    pulmonary = tube("pulmonary", [(0.015, 0.02, 0.03), (0.02, 0.025, 0.07), (0.04, 0.02, 0.085)], 0.011)
    m.add(pulmonary, ARTERY, "vessel")
    cava = tube("cava", [(-0.04, 0.0, 0.03), (-0.045, 0.0, 0.1)], 0.01)
    m.add(cava, VEIN, "vessel")
    groove = tube("groove", [(-0.04, 0.03, 0.0), (0.0, 0.04, 0.01), (0.04, 0.03, 0.0)], 0.005, radii=[0.6, 1, 0.6])
    m.add(groove, FAT, "fat")
    down = tube("down", [(0.0, 0.04, 0.01), (0.015, 0.035, -0.04), (0.032, 0.015, -0.08)], 0.004, radii=[1, 0.8, 0.3])
    m.add(down, FAT, "fat")

    def beat(p, part):
        if part == "vessel":
            return None
        low = smoothstep(0.02, -0.03, p.z)  # the ventricles, below the groove
        k = -0.09 * low + 0.04 * (1 - low)
        return (k * p.x, k * p.y, k * (p.z - 0.01) * 0.7)

    m.shape("Beat", beat)
    m.shade = 0.5
    return m


def heart_walls():
    """The heart opened down its front to its walls, 12 cm long: the thick red
    muscle of the ventricles round their dark chambers, the septum between."""
    m = Model("heart_walls")
    shell = heart_shape("walls")
    shell = m.add(shell, HEART, "wall", more=[INSIDE])
    modifier(shell, "SOLIDIFY", thickness=0.012, offset=-1.0, material_offset=1, material_offset_rim=1)
    cut = modifier(shell, "BOOLEAN", operation="DIFFERENCE")
    cutter = primitive("cube", at=(0, 0.06, 0), size=(0.12, 0.06, 0.12))
    cut.object = cutter
    bpy.context.view_layer.objects.active = shell
    for md in list(shell.modifiers):
        bpy.ops.object.modifier_apply(modifier=md.name)
    bpy.data.objects.remove(cutter)
    septum = primitive("cube", at=(0.01, -0.005, -0.015), size=(0.004, 0.03, 0.045), turn=(0, 20, 0))
    subdivide(septum, 2)
    m.add(septum, HEART, "wall")
    aorta = tube("aorta", [(0.0, 0.0, 0.03), (0.0, 0.005, 0.08), (-0.025, 0.0, 0.105)], 0.013)
    m.add(aorta, ARTERY)
    m.shade = 0.6
    return m


def liver_model(name, look, healthy):
    """The liver: a wedge 22 cm across, its large right lobe on -x tapering to the left lobe on +x."""
    m = Model(name)
    lobes = blob("liver", [((-0.05, 0.0, 0.0), (0.07, 0.045, 0.07)), ((0.0, 0.005, 0.01), (0.06, 0.035, 0.06)),
                           ((0.06, 0.0, 0.015), (0.05, 0.022, 0.045)), ((0.1, -0.002, 0.02), (0.03, 0.012, 0.03)),
                           ((-0.06, -0.01, -0.03), (0.05, 0.03, 0.04))], resolution=0.009)
    if not healthy:
        lobes = lumpy(lobes, 0.004, 0.03)
    m.add(lobes, look, "liver")
    gall = blob("gall", [((-0.015, -0.02, -0.055), (0.012, 0.012, 0.03))], resolution=0.004)
    m.add(gall, GALL)
    m.add(tube("portal", [(-0.005, -0.03, -0.02), (-0.01, -0.045, -0.06)], 0.007), VEIN)
    m.add(tube("hepatic", [(0.0, -0.025, -0.015), (0.01, -0.04, -0.06)], 0.004), ARTERY)
    if healthy:
        m.add(tube("cava", [(-0.03, -0.02, 0.06), (-0.03, -0.03, 0.1)], 0.01), VEIN)
    m.shade = 0.45
    return m


def liver():
    """The diseased liver to be taken out: darker, swollen and knobbly."""
    return liver_model("liver", LIVER, False)


def new_liver():
    """The donor liver that goes in: the same shape, smooth and healthy red-brown, its vessels cut ready to join."""
    return liver_model("new_liver", NEW_LIVER, True)


def pancreas():
    """The pancreas, 15 cm long: a head in the duodenum's curve on -x, its lobed body tapering to the tail on +x."""
    m = Model("pancreas")
    points = [(-0.06, 0.0, -0.01), (-0.03, 0.005, 0.005), (0.01, 0.01, 0.01), (0.05, 0.008, 0.015), (0.085, 0.0, 0.025)]
    body = tube("pancreas", points, 0.016, radii=[1.4, 1.0, 0.9, 0.75, 0.5], bevel_resolution=4, resolution=8)
    m.add(lumpy(body, 0.004, 0.012), PANCREAS)
    duodenum = tube("duodenum", [(-0.05, 0.0, 0.04), (-0.085, 0.0, 0.0), (-0.07, 0.0, -0.045), (-0.03, -0.005, -0.05)],
                    0.011, bevel_resolution=3)
    m.add(duodenum, BOWEL)
    m.add(tube("splenic", [(-0.04, -0.012, 0.0), (0.09, -0.012, 0.03)], 0.003), VEIN)
    m.shade = 0.5
    return m


def small_intestine():
    """Loops of small bowel packed in a patch 24 by 20 cm, 2.5 cm thick."""
    m = Model("small_intestine")
    pts = []
    rows = 7
    for r in range(rows):
        z = 0.09 - 0.18 * r / (rows - 1)
        xs = [-0.1, -0.05, 0.0, 0.05, 0.1]
        xs = xs if r % 2 == 0 else xs[::-1]
        for k, x in enumerate(xs):
            pts.append((x + 0.008 * math.sin(3 * k + r), 0.004 * math.cos(2 * k + r), z + 0.01 * math.sin(k + 2 * r)))
    gut = tube("gut", pts, 0.0125, resolution=8, bevel_resolution=3)
    m.add(gut, BOWEL)
    m.shade = 0.6
    return m


def large_intestine():
    """The large bowel, 30 cm across: up the patient's right (-x), across, and down
    the left, pouched along its length, with the appendix at its start."""
    m = Model("large_intestine")
    path = [(-0.12, 0.0, -0.1), (-0.13, 0.0, 0.0), (-0.1, 0.005, 0.09), (0.0, 0.01, 0.1), (0.1, 0.005, 0.09),
            (0.13, 0.0, 0.0), (0.12, 0.0, -0.09), (0.06, -0.005, -0.13), (0.0, -0.01, -0.12)]
    n = 60
    radii = [1.0 + 0.22 * math.sin(i * 2.4) for i in range(len(path))]
    colon = tube("colon", path, 0.022, radii=radii, resolution=10, bevel_resolution=4)
    m.add(colon, COLON)
    # The pouches: rings of swelling along the bowel.
    for i in range(1, len(path) - 1):
        a, b = path[i], path[i + 1]
        for t in (0.33, 0.66):
            at = tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
            pouch = primitive("uv_sphere", at=at, size=(0.024, 0.022, 0.024), segments=12, ring_count=8)
            m.add(pouch, COLON)
    m.add(tube("appendix", [(-0.12, 0.0, -0.1), (-0.115, -0.005, -0.13), (-0.1, -0.01, -0.145)], 0.004), COLON)
    del n
    m.shade = 0.6
    return m


def organ_eye():
    """An eyeball 2.4 cm across as the eye operation sees it, cornea up (+y): the
    veined white, a green iris round the pupil, the lens over them, and the
    stumps of its muscles and optic nerve behind."""
    m = Model("organ_eye")
    ball = primitive("uv_sphere", at=(0, 0, 0), size=(0.012, 0.012, 0.012), segments=40, ring_count=20)
    looks = [WHITE, IRIS, PUPIL]
    for lk in looks:
        ball.data.materials.append(lk.material())
    for poly in ball.data.polygons:
        poly.material_index = 2 if poly.normal.z > 0.975 else 1 if poly.normal.z > 0.86 else 0
    m.add(ball, WHITE, "eye", more=looks[1:])
    lens = primitive("uv_sphere", at=(0, 0.0105, 0), size=(0.0065, 0.0025, 0.0065), segments=24, ring_count=10)
    m.add(lens, LENS, "lens")
    for ang in range(0, 360, 90):
        a = math.radians(ang)
        muscle = tube("muscle", [(0.011 * math.cos(a), -0.002, 0.011 * math.sin(a)),
                                 (0.014 * math.cos(a), -0.01, 0.014 * math.sin(a))], 0.0025, radii=[0.8, 1.0])
        m.add(muscle, MUSCLE)
    m.add(tube("nerve", [(0, -0.011, 0), (0, -0.02, 0.002)], 0.0025), MUSCLE)
    m.smooth_angle = 80
    return m


def mouth_mask():
    """An anaesthetic mask 12 cm long, the nose end to +z: a clear cup over the nose
    and mouth, rimmed by a soft blue cuff, with the white elbow and the tube to the machine."""
    m = Model("mouth_mask")
    cup = blob("cup", [((0, 0.02, 0.0), (0.04, 0.03, 0.06)), ((0, 0.022, 0.04), (0.022, 0.025, 0.03)),
                       ((0, 0.02, -0.03), (0.045, 0.028, 0.035))], resolution=0.004)
    cup = m.add(cup, MASK, "cup")
    # The cup's lower half goes: a shell open towards the face.
    bpy.context.view_layer.objects.active = cup
    cut = modifier(cup, "BOOLEAN", operation="DIFFERENCE")
    cutter = primitive("cube", at=(0, -0.02, 0), size=(0.1, 0.03, 0.12))
    cut.object = cutter
    modifier(cup, "SOLIDIFY", thickness=0.002, offset=-1.0)
    for md in list(cup.modifiers):
        bpy.ops.object.modifier_apply(modifier=md.name)
    bpy.data.objects.remove(cutter)
    ring = [(0.04 * math.sin(a), 0.01, 0.062 * math.cos(a) - 0.003 * math.cos(2 * a))
            for a in [2 * math.pi * k / 16 for k in range(16)]]
    m.add(tube("cuff", ring, 0.007, cyclic=True, resolution=4, bevel_resolution=3), CUFF)
    m.add(tube("elbow", [(0, 0.045, 0.0), (0, 0.065, 0.0), (0, 0.075, -0.03)], 0.009), CONNECTOR)
    m.add(tube("hose", [(0, 0.075, -0.03), (0.0, 0.075, -0.08), (0.03, 0.06, -0.14), (0.05, 0.05, -0.2)], 0.01,
               bevel_resolution=3), TUBING)
    return m


run({"lungs": lungs, "heart": heart, "heart_walls": heart_walls, "liver": liver, "new_liver": new_liver,
     "pancreas": pancreas, "small_intestine": small_intestine, "large_intestine": large_intestine,
     "organ_eye": organ_eye, "mouth_mask": mouth_mask})
