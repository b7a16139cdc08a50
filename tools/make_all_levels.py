#!/usr/bin/env python3
"""Writes content/input/all-levels.txt: a fresh installation played from the
consent question through the menus and all twenty levels in order, each
finished with Next, and the wrap after the last.

The file is stitched from the shipped input files, so a level's own file
stays the one place its play is written: the menus' part of chain.txt up to
the press on level 0's tile, then each content/input/levelN.txt up to and
including its press on Next (and the checks of the frame after), moved to the
frames where that level's scene runs in the chain. A level file's frame 1 is
the first frame of the game scene it loads; in the chain that scene's first
frame comes a fixed number of frames after the press that loads it (the
loading screen's coroutine: its real-time wait, the asynchronous load and the
activation), measured once and named below. The tests play the result like
every other input file, so a change to those delays shows as a failing
expectation, never as a silently wrong file.

Run it after changing a level's input file:  tools/make_all_levels.py
(`--check` writes nothing and fails when the file is not what it would write.)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INPUT = ROOT / "content" / "input"
LEVELS = 20

# Frames from the press that loads the game scene to that scene's first frame.
FROM_TILE = 3  # the level selection's tile: the scene loads at once
FROM_NEXT = 14  # the complete panel's Next: 0.2 s of real time, then the load

# With the file's seed, the level the wrap draws (any of 0 to 18); a change
# to what draws random numbers on the way there moves it, which the wrap's
# expectation shows: then set the level it names here.
SEED = 7
WRAP_LEVEL = 12

# Physics steps at a fixed 50 a second: which frames take a step depends on
# the game time run so far, counted from the run's first frame. A level
# file's run starts that count with its scene; in the chain the press that
# loads a level waits until the scene will start with the game time run so
# far a whole number of physics steps, as in the level's own run, or a
# contact could come a frame early or late and a frame-exact expectation
# fail. Times are counted exactly, in 1/300 s: a frame of 1/60 s is 5, a
# physics step 6.
UNITS_PER_SECOND = 300
DEFAULT_FRAME = 5  # the runner's 1/60 s
PHYSICS_STEP = 6  # 0.02 s
DEFAULT_DT_LINE = "dt 0.016666668"  # read back as the runner's own 1.f / 60


def units(seconds, where):
    u = round(float(seconds) * UNITS_PER_SECOND)
    if u <= 0 or abs(u / UNITS_PER_SECOND - float(seconds)) > 1e-7:
        fail(f"{where}: a frame time of {seconds} s is not a whole number of 1/300 s")
    return u


def frame_times(lines, where):
    """The file's `dt` lines as (frame, units)."""
    return [(f, units(r.split()[1], where)) for f, r in lines if r.split()[0] == "dt"]


def run_time(changes, last):
    """Game time of frames 1..last, in units, from the default frame time."""
    at, total = DEFAULT_FRAME, 0
    pending = sorted(changes)
    i = 0
    for f in range(1, last + 1):
        while i < len(pending) and pending[i][0] <= f:
            at = pending[i][1]
            i += 1
        total += at
    return total


# Lines without a frame that only a file's own start may hold.
HEADER = {"scene", "pref", "setting", "seed", "screen", "clock-start", "pointer-clicks", "analytics-deps"}

LINE = re.compile(r"^(\s*)(\d+)(\s+)(.*)$")

# A line that holds only when its file is played alone carries this comment:
# the camera's sway, say, follows the game clock, which runs on across scenes.
ALONE = re.compile(r"\s#\s*alone\b")

# Held input lasts until a file changes it, and a level file starts with
# nothing held and the pointer in the corner: what a level leaves held is let
# go, and a pointer it moved put back, before the next one starts.
RELEASE = {
    "axis": lambda a: f"axis {a} 0",
    "touch-axis": lambda a: f"touch-axis {a} 0",
    "button": lambda a: f"button {a} up",
    "touch-button": lambda a: f"touch-button {a} up",
    "key-down": lambda a: f"key-up {a}",
    "touch-key-down": lambda a: f"touch-key-up {a}",
    "pointer-down": lambda a: f"pointer-up {a}",
    "touch-pointer-down": lambda a: f"touch-pointer-up {a}",
}
SETS = {"key-up": "key-down", "touch-key-up": "touch-key-down", "pointer-up": "pointer-down",
        "touch-pointer-up": "touch-pointer-down"}


def held_after(lines):
    """The releases that undo what the lines leave held, in a stable order."""
    held = {}
    for _, rest in lines:
        words = ALONE.split(rest)[0].split("#")[0].split()
        if not words:
            continue
        command, args = words[0], words[1:]
        if command in ("axis", "touch-axis") and args:
            name, value = " ".join(args[:-1]), args[-1]
            key = (command, name)
            if float(value) == 0:
                held.pop(key, None)
            else:
                held[key] = RELEASE[command](name)
        elif command in ("button", "touch-button") and args:
            name, state = " ".join(args[:-1]), args[-1]
            key = (command, name)
            if state == "down":
                held[key] = RELEASE[command](name)
            else:
                held.pop(key, None)
        elif command == "pointer" and len(args) == 2:
            # A fresh run's pointer starts at the corner.
            held[("pointer", "")] = "pointer 0 0"
        elif command in RELEASE and args:
            held[(command, args[0])] = RELEASE[command](args[0])
        elif command in SETS and args:
            held.pop((SETS[command], args[0]), None)
    return list(held.values())


def fail(message):
    sys.stderr.write("make_all_levels: " + message + "\n")
    sys.exit(1)


def frame_lines(path):
    """The file's framed lines as (frame, rest) in file order, and its header words."""
    lines, header = [], []
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        text = raw.strip()
        if not text or text.startswith("#"):
            continue
        m = LINE.match(raw)
        if m:
            lines.append((int(m.group(2)), m.group(4)))
            continue
        word = text.split()[0]
        if word not in HEADER:
            fail(f"{path.name}:{number}: a line the stitcher does not know: {text}")
        header.append((number, word, text))
    return lines, header


def press_frame(lines, path, target):
    frames = [f for f, rest in lines if rest.split()[:2] == ["press", target]]
    if not frames:
        fail(f"{path.name}: no press on {target}")
    return frames[0]


def shifted(lines, offset, last):
    return [f"{f + offset:<5} {rest}" for f, rest in lines if f <= last and not ALONE.search(rest)]


def main():
    out = [
        "# Written by tools/make_all_levels.py from chain.txt and the level files:",
        "# edit those and run it again, not this file.",
        "#",
        "# A fresh installation: the consent question, the splash, the main menu,",
        "# the intro and the level selection, then all twenty levels in order,",
        "# each finished with Next; after the last the level order wraps to a",
        "# level drawn at random, with every level unlocked.",
        "# The shipped advert pacing holds every full-screen advert back on a",
        "# fresh installation whose wall clock does not move, so none covers a level.",
        "scene scenes/Consent.jsonc",
        f"seed {SEED}",
    ]
    chain = INPUT / "chain.txt"
    lines, _ = frame_lines(chain)
    tile = press_frame(lines, chain, "LevelSelection/Pages/Page0/Level0")
    out.append("")
    out.append("# the menus, as chain.txt plays them")
    if frame_times(lines, chain.name):
        fail("chain.txt: the menus are stitched at the runner's own frame time; it has a dt line")
    moved = tile
    while run_time([], moved + FROM_TILE) % PHYSICS_STEP:
        moved += 1
    out += shifted([(f if f < tile else f + moved - tile, r) for f, r in lines], 0, moved)
    start = moved + FROM_TILE
    elapsed = run_time([], start)
    for level in range(LEVELS):
        path = INPUT / f"level{level}.txt"
        lines, header = frame_lines(path)
        for number, word, text in header:
            if word in ("setting", "seed", "screen", "clock-start", "pointer-clicks", "analytics-deps"):
                fail(f"{path.name}:{number}: \"{word}\" cannot change in the middle of a run: {text}")
        nxt = press_frame(lines, path, "LevelComplete/NextButton")
        out.append("")
        out.append(f"# level {level}, as {path.name} plays it from frame {start + 1}")
        kept = [(f, r) for f, r in lines if f <= nxt + 1]
        changes = frame_times([(f, r) for f, r in kept if f < nxt], path.name)
        if any(f >= nxt for f, r in kept if r.split()[0] == "dt"):
            fail(f"{path.name}: a dt line at or after the press on Next")
        # From the press on, frames are the runner's own again, and the press
        # on Next (with what follows it) waits until the next level's scene
        # starts a whole number of physics steps in.
        if changes:
            changes.append((nxt, DEFAULT_FRAME))
        wait = 0
        while (elapsed + run_time(changes, nxt + wait + FROM_NEXT)) % PHYSICS_STEP:
            wait += 1
        elapsed += run_time(changes, nxt + wait + FROM_NEXT)
        kept = [(f if f < nxt else f + wait, r) for f, r in kept]
        if changes:
            kept.append((nxt, DEFAULT_DT_LINE))
            kept.sort(key=lambda fr: fr[0])
        out += shifted(kept, start, nxt + 1 + wait)
        out += [f"{start + nxt + wait + 2:<5} {release}" for release in held_after(kept)]
        start = start + nxt + wait + FROM_NEXT
    out.append("")
    out.append("# the wrap: every level unlocked, and the game scene loads again")
    out.append(f"{start - FROM_NEXT + 1:<5} expect pref UnlockedLevels 20")
    out.append(f"{start - FROM_NEXT + 1:<5} expect pref Level {WRAP_LEVEL}")
    out.append(f"{start + 2:<5} expect log \"level {WRAP_LEVEL}\"")
    out.append(f"{start + 2:<5} expect active Levels/Level{WRAP_LEVEL}")
    text = "\n".join(out) + "\n"
    target = INPUT / "all-levels.txt"
    if "--check" in sys.argv[1:]:
        if not target.exists() or target.read_text() != text:
            fail("content/input/all-levels.txt is not what the level files make: run tools/make_all_levels.py")
        return
    target.write_text(text)


if __name__ == "__main__":
    main()
