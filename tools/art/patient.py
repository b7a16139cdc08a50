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
import bpy  # noqa: E402
from artkit import (G, Look, Model, blob, disc_grid, lobed, lumpy, mesh_from, modifier, mottled,  # noqa: E402
                    primitive, run, select_only, smoothstep, to_mesh, tube, veined, wobble)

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
DRAPE = Look("Drape", (0.18, 0.46, 0.4), roughness=0.9, texture=mottled(20.0, (0.85, 0.88, 0.86)))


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
        flap = grid("flap-" + part, x0, x1, -2.0, 2.0, 10, 24, chest_surface)
        modifier(flap, "SOLIDIFY", thickness=0.07, offset=-1.0, material_offset=1, material_offset_rim=2,
                 use_even_offset=True)
        m.add(flap, SKIN, part, more=[FLESH, FAT])
        # The ribs under each flap, across the chest, turning up with it.
        for z in (-1.55, -0.95, -0.35, 0.3, 0.95, 1.55):
            xs = [side * t for t in (1.45, 1.1, 0.7, 0.3, 0.12)]
            pts = [(x, chest_surface(x, z) - 0.1, z - 0.04 * abs(x)) for x in xs]
            rib = tube("rib", pts, 0.055, resolution=2, bevel_resolution=1)
            m.add(rib, BONE, part)
    # The cavity: a basin below the flaps, with the lungs either side and the heart
    # left of the middle, all below the closed skin.
    # Its floor stays 0.1 up and rises to the rim: the scenes lay the chest on a
    # torso whose top is just under it.
    basin = grid("basin", -1.45, 1.45, -1.95, 1.95, 12, 16,
                 lambda x, z: 0.12 + 0.1 * max(abs(x) / 1.45, abs(z) / 1.95) ** 4)
    m.add(lumpy(basin, 0.02, 0.3), FLESH, "cavity")
    for sx in (-0.78, 0.78):
        lung = blob("lung", [((sx, 0.2, 0.3), (0.55, 0.15, 1.0)), ((sx * 1.05, 0.19, -0.8), (0.5, 0.14, 0.75)),
                             ((sx * 0.85, 0.2, 1.2), (0.38, 0.13, 0.55))], resolution=0.14)
        m.add(lung, LUNG, "cavity")
    heart = blob("heart", [((0.1, 0.25, 0.1), (0.4, 0.12, 0.45)), ((0.28, 0.24, -0.35), (0.26, 0.11, 0.3))],
                 resolution=0.1)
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


# ---- The face and its eyes ------------------------------------------------------------

EYES = ((-0.45, 0.35), (0.45, 0.35))
EYE_Y, EYE_R, LID_R = -0.1, 0.2, 0.225


def bump(x, z, cx, cz, rx, rz):
    return math.exp(-(((x - cx) / rx) ** 2 + ((z - cz) / rz) ** 2))


def almond(x, z, ex, ez):
    """How far inside the eye's opening a point is: above 0 inside."""
    dx = (x - ex) / 0.27
    if abs(dx) >= 1:
        return -1.0
    half = 0.12 * (1 - dx * dx) ** 0.7
    return half - abs(z - ez - 0.01 * (1 - dx * dx))


def face_height(x, z):
    """The face's surface seen from above: brow to +z, chin to -z."""
    r2 = (x / 1.2) ** 2 + (z / 1.5) ** 2
    y = 0.62 * math.sqrt(max(0.0, 1 - r2)) - 0.45
    y += 0.07 * bump(x, z, 0, 0.66, 0.75, 0.12)                      # brow ridge
    for ex, ez in EYES:
        y -= 0.16 * bump(x, z, ex, ez, 0.3, 0.2)                       # sockets
        y += 0.05 * bump(x, z, ex * 1.35, -0.2, 0.28, 0.25)            # cheekbones
    nose = 0.26 * math.exp(-(x / (0.07 + 0.1 * smoothstep(0.35, -0.35, z))) ** 2)
    y += nose * smoothstep(0.45, -0.05, z) * smoothstep(-0.48, -0.3, z)  # bridge to tip
    y += 0.06 * bump(x, z, 0, -0.4, 0.22, 0.1)                         # nose wings
    for sx in (-0.09, 0.09):
        y -= 0.04 * bump(x, z, sx, -0.47, 0.05, 0.04)                  # nostrils
    y += 0.07 * bump(x, z, 0, -0.7, 0.3, 0.06) + 0.08 * bump(x, z, 0, -0.82, 0.27, 0.07)  # lips
    y -= 0.03 * bump(x, z, 0, -0.76, 0.3, 0.02)                        # the lips' meeting line
    y += 0.07 * bump(x, z, 0, -1.15, 0.35, 0.18)                       # chin
    # Inside each eye's opening the skin sinks under the eyeball, so the opening's
    # rim is where the two surfaces cross: as smooth as the surfaces are.
    for ex, ez in EYES:
        y -= 0.3 * smoothstep(-0.03, 0.03, almond(x, z, ex, ez))
    y -= 0.25 * smoothstep(0.85, 1.0, math.sqrt(r2))                   # round off the rim
    return y


def face():
    """A face lying face up, brow to +z, 2.4 wide and 3 long, its front about
    y = 0 (nose tip 0.3 up): eye openings at (+-0.45, 0.35) with the eyeballs
    (patient_eye) showing through. "Lids" closes both upper lids over the
    eyes; "Relaxed" slackens the face: the jaw drops and the lips part, the
    mouth's corners and the brows sink."""
    pts, quads = disc_grid(64)
    verts = [(1.2 * u, 0.0, 1.5 * v) for u, v in pts]
    verts = [(x, face_height(x, z), z) for x, _, z in verts]
    looks = [SKIN, HAIR]
    faces, slots = [], []
    for k, q in enumerate(quads):
        cx = sum(verts[i][0] for i in q) / 4
        cz = sum(verts[i][2] for i in q) / 4
        if abs(cz + 0.765) < 0.012 and abs(cx) < 0.22:
            continue  # the mouth's slit
        # The hairline follows a row of the sheet, which curves round the brow.
        hair = k // 64 >= 56
        faces.append(q)
        slots.append(1 if hair else 0)
    m = Model("patient_face")
    m.add(mesh_from("face", verts, faces, slots, looks), SKIN, "face", more=looks[1:])
    for ex, _ in EYES:
        xs = [ex - 0.3, ex - 0.12, ex + 0.08, ex + 0.28]
        xs = xs if ex > 0 else [-x for x in reversed([-x for x in xs])]
        pts = [(x, face_height(x, 0.63 + 0.05 * (1 - ((x - ex) / 0.33) ** 2)) + 0.01,
                0.63 + 0.05 * (1 - ((x - ex) / 0.33) ** 2)) for x in xs]
        m.add(tube("brow", pts, 0.03, resolution=6, bevel_resolution=2,
                   radii=[0.6, 1.0, 1.0, 0.5] if ex > 0 else [0.5, 1.0, 1.0, 0.6]), BROW, "brow")
    # The lips: full in the middle, thinning to the mouth's corners.
    for dz, fullness in ((0.035, 0.035), (-0.04, 0.042)):
        xs = [-0.3, -0.18, -0.06, 0.06, 0.18, 0.3]
        pts = [(x, face_height(x, -0.765 + dz * (1 - (x / 0.34) ** 2)) - 0.012,
                -0.765 + dz * (1 - (x / 0.34) ** 2)) for x in xs]
        m.add(tube("lip", pts, fullness, resolution=6, bevel_resolution=3,
                   radii=[0.25, 0.75, 1.0, 1.0, 0.75, 0.25]), LIP, "lip")
    mouth = primitive("uv_sphere", at=(0, -0.12, -0.76), size=(0.22, 0.08, 0.06), segments=16, ring_count=8)
    m.add(mouth, Look("Mouth", (0.25, 0.05, 0.06), roughness=0.3), "mouth")
    # The upper lids: shells just over the eyeballs, from under the brow to
    # their edge, which "Lids" draws down past the opening's lower rim.
    top, rest, closed = math.radians(80), math.radians(38), math.radians(-62)

    def lid_point(ex, ez, a, phi):
        k = math.sqrt(1 - a * a)
        return (ex + 0.3 * a, EYE_Y + LID_R * k * math.cos(phi), ez + LID_R * k * math.sin(phi))

    for ex, ez in EYES:
        nu, nv = 16, 8
        lverts = [lid_point(ex, ez, -0.95 + 1.9 * i / nu, top + (rest - top) * j / nv)
                  for j in range(nv + 1) for i in range(nu + 1)]
        lfaces = [(j * (nu + 1) + i, j * (nu + 1) + i + 1, (j + 1) * (nu + 1) + i + 1, (j + 1) * (nu + 1) + i)
                  for j in range(nv) for i in range(nu)]
        lid = mesh_from("lid", lverts, lfaces)
        modifier(lid, "SOLIDIFY", thickness=0.02, offset=1.0)
        m.add(lid, LID, "lid")

    def lids(p, part):
        if part != "lid":
            return None
        ex, ez = min(EYES, key=lambda e: abs(p.x - e[0]))
        rel = ((p.x - ex) / 0.3, p.y - EYE_Y, p.z - ez)
        a = max(-0.999, min(0.999, rel[0]))
        k = math.sqrt(1 - a * a)
        phi = math.atan2(rel[2], rel[1])
        if phi > top - 1e-3:
            return None
        # Each point keeps its share of the way from the fixed top to the edge.
        t = (top - phi) / (top - rest)
        r = math.sqrt(rel[1] ** 2 + rel[2] ** 2)
        phi2 = top + (closed - top) * t
        return (0.0, EYE_Y + r * math.cos(phi2) - p.y, ez + r * math.sin(phi2) - p.z)

    def relaxed(p, part):
        if part == "lid":
            return None
        jaw = smoothstep(-0.74, -0.9, p.z) * (1 - smoothstep(0.8, 1.1, abs(p.x)))
        if part == "lip" and p.z < -0.765:
            jaw = 1.0  # the lower lip goes with the jaw
        corners = sum(bump(p.x, p.z, sx, -0.76, 0.1, 0.08) for sx in (-0.28, 0.28))
        brows = bump(p.x, p.z, 0, 0.62, 0.8, 0.12)
        return (0.0, -0.03 * jaw - 0.03 * corners, -0.1 * jaw - 0.03 * corners - 0.03 * brows)

    m.shape("Lids", lids)
    m.shape("Relaxed", relaxed)
    m.shade = 0.4
    return m


def eye():
    """Both eyeballs of patient_face, each a ball of 0.2 at (+-0.45, -0.1, 0.35):
    the iris and pupil look up (+y). "Roll" turns each ball 45 degrees so the
    iris rolls up under the brow (+z)."""
    m = Model("patient_eye")
    looks = [WHITE, IRIS, PUPIL]
    for ex, ez in EYES:
        ball = primitive("uv_sphere", at=(ex, EYE_Y, ez), size=(EYE_R, EYE_R, EYE_R), segments=32, ring_count=16)
        me = ball.data
        for lk in looks:
            me.materials.append(lk.material())
        for poly in me.polygons:
            n = poly.normal  # Blender's +z is the game's +y: the iris looks up
            poly.material_index = 2 if n.z > 0.985 else 1 if n.z > 0.88 else 0
        m.add(ball, WHITE, "eye", more=looks[1:])
    turn = math.radians(45)

    def roll(p, part):
        ex, ez = min(EYES, key=lambda e: abs(p.x - e[0]))
        y, z = p.y - EYE_Y, p.z - ez
        ny, nz = y * math.cos(turn) - z * math.sin(turn), y * math.sin(turn) + z * math.cos(turn)
        return (0.0, ny - y, nz - z)

    m.shape("Roll", roll)
    m.smooth_angle = 180
    return m


# ---- The whole patient on the table ------------------------------------------------------

BODY = [  # (centre, half sizes) of the body's ellipsoids, lying on its back on y = 0, head to +z
    ((0, 0.11, 0.74), (0.08, 0.1, 0.11)),        # head
    ((0, 0.2, 0.715), (0.014, 0.02, 0.028)),     # nose
    ((-0.082, 0.1, 0.73), (0.012, 0.03, 0.03)),  # ears
    ((0.082, 0.1, 0.73), (0.012, 0.03, 0.03)),
    ((0, 0.085, 0.6), (0.055, 0.055, 0.07)),     # neck
    ((0, 0.115, 0.38), (0.17, 0.115, 0.17)),     # chest
    ((-0.16, 0.095, 0.49), (0.075, 0.07, 0.07)),  # shoulders
    ((0.16, 0.095, 0.49), (0.075, 0.07, 0.07)),
    ((0, 0.1, 0.16), (0.15, 0.1, 0.14)),         # belly
    ((0, 0.1, -0.02), (0.17, 0.1, 0.12)),        # pelvis
]
for side in (-1, 1):
    BODY += [((side * 0.1, 0.08, -0.26), (0.085, 0.075, 0.2)),    # thigh
             ((side * 0.1, 0.07, -0.49), (0.055, 0.055, 0.06)),   # knee
             ((side * 0.1, 0.06, -0.69), (0.05, 0.05, 0.18)),     # shin
             ((side * 0.1, 0.08, -0.9), (0.045, 0.075, 0.04)),    # foot, toes up
             ((side * 0.245, 0.06, 0.34), (0.045, 0.045, 0.15)),  # upper arm
             ((side * 0.262, 0.05, 0.07), (0.037, 0.035, 0.14)),  # forearm
             ((side * 0.27, 0.035, -0.12), (0.042, 0.02, 0.06))]  # hand
WINDOW = (0.11, 0.24, 0.5)  # the chest opening: half its width, and its z from the belly to the collarbones


def top_of_body(x, z):
    """How high the body's ellipsoids reach above (x, z), 0 where there is none."""
    top = 0.0
    for (cx, cy, cz), (hx, hy, hz) in BODY:
        r = ((x - cx) / hx) ** 2 + ((z - cz) / hz) ** 2
        if r < 1:
            top = max(top, cy + hy * math.sqrt(1 - r))
    return top


def separate(obj, choose):
    """Splits off the faces of obj for which choose(game centre, game normal) holds, as a new object."""
    for poly in obj.data.polygons:
        poly.select = choose(G(poly.center), G(poly.normal))
    select_only([obj])
    before = set(bpy.context.scene.objects)
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.separate(type="SELECTED")
    bpy.ops.object.mode_set(mode="OBJECT")
    made = [o for o in bpy.context.scene.objects if o not in before]
    return made[0]


def patient_body():
    """The patient lying on the table, 1.75 m from heel to crown, back on y = 0, head
    to +z, origin under the navel: skin with hair, a green drape over the legs, and
    the chest opening above the sternum (0.22 m wide, z 0.24 to 0.5) closed by two
    skin flaps over the cavity with the lungs and the heart. "Incision" parts the
    flaps down the middle, "RibsLeft" and "RibsRight" turn the patient's left (+x)
    and right flap up about its outer edge, "Breath" lifts the chest and belly."""
    m = Model("patient_body")
    body = to_mesh(blob("body", BODY, resolution=0.028, threshold=0.25))
    w, z0, z1 = WINDOW
    flap = {}
    for part, side in (("left", 1), ("right", -1)):
        flap[part] = separate(body, lambda c, n, side=side: n.y > 0.3 and 0 < side * c.x < w and z0 < c.z < z1)
    for obj in [body] + list(flap.values()):
        obj.data.materials.clear()
        for lk in (SKIN, HAIR):
            obj.data.materials.append(lk.material())
    for poly in body.data.polygons:
        c = G(poly.center)
        head = c[2] > 0.62 and abs(c[0]) < 0.1
        poly.material_index = 1 if head and (c[2] > 0.79 or (c[1] < 0.09 and c[2] > 0.66)) else 0
    m.add(body, SKIN, "body", more=[HAIR])
    hinge = {}
    for part, obj in flap.items():
        outer = [G(v.co) for v in obj.data.vertices]
        far = max(abs(p[0]) for p in outer)
        edge = [p[1] for p in outer if abs(p[0]) > far - 0.02]
        hinge[part] = (far * (1 if part == "left" else -1), sum(edge) / len(edge))
        modifier(obj, "SOLIDIFY", thickness=0.012, offset=-1.0, material_offset=1, material_offset_rim=1)
        obj.data.materials.clear()
        for lk in (SKIN, FLESH):
            obj.data.materials.append(lk.material())
        m.add(obj, SKIN, part, more=[FLESH])
    # The cavity under the opening: a red tray with the lungs either side and the heart.
    tray = primitive("cube", at=(0, 0.15, (z0 + z1) / 2), size=(w, 0.07, (z1 - z0) / 2))
    for poly in tray.data.polygons:
        poly.select = poly.normal.z > 0.9
    select_only([tray])
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.delete(type="FACE")
    bpy.ops.object.mode_set(mode="OBJECT")
    m.add(tray, FLESH, "cavity")
    zc = (z0 + z1) / 2
    for sx in (-0.06, 0.06):
        m.add(blob("lung", [((sx, 0.16, zc + 0.02), (0.045, 0.04, 0.11)), ((sx * 1.1, 0.15, zc - 0.07), (0.04, 0.035, 0.06))],
                   resolution=0.012), LUNG, "cavity")
    m.add(blob("heart", [((0.012, 0.18, zc - 0.02), (0.04, 0.035, 0.05)), ((0.03, 0.17, zc - 0.06), (0.025, 0.025, 0.03))],
               resolution=0.01), HEART, "cavity")
    for z in (z0 + 0.04, z0 + 0.1, z0 + 0.16, z0 + 0.22):
        for side in (-1, 1):
            m.add(tube("rib", [(side * w, top_of_body(side * w, z) - 0.02, z), (side * w * 0.9, 0.2, z + 0.005)], 0.007,
                       resolution=2, bevel_resolution=1), BONE, "cavity")
    # The drape over the legs, falling to the table's edge, clear of the body's
    # surface as made (metaballs swell past their ellipsoids where they meet).
    n = 28
    cell = 1.0 / n
    highest = {}
    for v in body.data.vertices:
        p = G(v.co)
        key = (round(p.x / cell), round(p.z / cell))
        highest[key] = max(highest.get(key, 0.0), p.y)
    verts = []
    for j in range(n + 1):
        for i in range(n + 1):
            x, z = -0.5 + i / n, -1.1 + 1.16 * j / n
            near = max(highest.get((round(x / cell) + a, round(z / cell) + b), 0.0)
                       for a in (-1, 0, 1) for b in (-1, 0, 1))
            fall = 0.17 * (1 - smoothstep(0.22, 0.5, abs(x)))
            y = max(near + 0.03, fall) + 0.01 * wobble((x, 0, z), 9)
            # Past the feet it hangs down to the table.
            verts.append((x, y * (0.25 + 0.75 * smoothstep(-1.1, -0.97, z)), z))
    quads = [((j + 1) * (n + 1) + i, (j + 1) * (n + 1) + i + 1, j * (n + 1) + i + 1, j * (n + 1) + i)
             for j in range(n) for i in range(n)]
    drape = mesh_from("drape", verts, quads)
    modifier(drape, "SOLIDIFY", thickness=0.004)
    m.add(drape, DRAPE, "drape")

    def incision(p, part):
        if part not in ("left", "right"):
            return None
        side = 1 if part == "left" else -1
        k = 1.0 - smoothstep(0.0, 0.05, abs(p.x))
        return (0.012 * side * k, -0.004 * k, 0.0)

    def ribs(which):
        def offset(p, part):
            if part != which:
                return None
            hx, hy = hinge[part]
            return fold(p, hx, hy, 1 if part == "left" else -1)
        return offset

    def breath(p, part):
        if part == "drape" or p.y < 0.06:
            return None
        k = math.exp(-((p.z - 0.3) / 0.2) ** 2) * smoothstep(0.06, 0.18, p.y)
        return (0.0, 0.012 * k, 0.0)

    m.shape("Incision", incision)
    m.shape("RibsLeft", ribs("left"))
    m.shape("RibsRight", ribs("right"))
    m.shape("Breath", breath)
    m.shade = 0.35
    return m


run({"Chest": chest, "patient_face": face, "patient_eye": eye, "patient_body": patient_body})
