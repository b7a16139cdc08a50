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

# Lines without a frame that only a file's own start may hold.
HEADER = {"scene", "pref", "setting", "seed", "screen", "clock-start", "pointer-clicks", "analytics-deps"}

LINE = re.compile(r"^(\s*)(\d+)(\s+)(.*)$")

# A line that holds only when its file is played alone carries this comment:
# the camera's sway, say, follows the game clock, which runs on across scenes.
ALONE = re.compile(r"\s#\s*alone\b")

# Held input lasts until a file changes it, and a level file starts with
# nothing held: what a level leaves held is let go before the next one starts.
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
    out += shifted(lines, 0, tile)
    start = tile + FROM_TILE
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
        out += shifted(kept, start, nxt + 1)
        out += [f"{start + nxt + 2:<5} {release}" for release in held_after(kept)]
        start = start + nxt + FROM_NEXT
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
