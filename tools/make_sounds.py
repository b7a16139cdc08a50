#!/usr/bin/env python3
"""Writes a stand-in sound file for every clip content/audio/clips.jsonc names.

Each clip becomes content/audio/NAME.wav (16-bit mono, 22050 Hz) exactly as
long as the table says, so the window's sound ends when the game thinks it
does. The sounds are simple synthesised shapes, chosen by the clip's name;
an unknown name gets a soft tone. Run again after adding a clip; existing
files are rewritten the same way (the noise is seeded by the name).

    python3 tools/make_sounds.py [AUDIO_FOLDER]
"""
import json
import math
import random
import re
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def read_table(path):
    text = path.read_text(encoding="utf-8")
    # Comments of the commented-JSON table: // to the end of a line, outside strings.
    out, i, in_string = [], 0, False
    while i < len(text):
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            while i < len(text) and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = len(text) if end < 0 else end + 2
            continue
        else:
            out.append(c)
        i += 1
    return json.loads(re.sub(r",(\s*[}\]])", r"\1", "".join(out)))


def envelope(t, length, attack=0.01, release=0.05):
    if length <= 0:
        return 0.0
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (length - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def blip(t, length, rng):
    # A rising two-tone chime: the marker shows.
    f = 660 + 440 * (t / max(length, 1e-6))
    return 0.5 * math.sin(2 * math.pi * f * t) * math.exp(-4 * t)


def snip(t, length, rng):
    # A short burst of noise over a falling tone: a cut.
    noise = rng.uniform(-1, 1) * math.exp(-12 * t)
    tone = math.sin(2 * math.pi * (300 - 150 * t / max(length, 1e-6)) * t) * math.exp(-3 * t)
    return 0.35 * noise + 0.3 * tone


def saw(t, length, rng):
    # A buzzing sawtooth with a rasp that comes and goes: sawing.
    f = 110
    phase = (t * f) % 1.0
    rasp = 0.5 + 0.5 * math.sin(2 * math.pi * 6 * t)
    return 0.3 * (2 * phase - 1) * (0.6 + 0.4 * rasp) + 0.08 * rng.uniform(-1, 1)


def tone(t, length, rng):
    return 0.3 * math.sin(2 * math.pi * 440 * t)


SHAPES = {"marker": blip, "organ": snip, "cut": snip, "saw": saw}


def shape_for(name):
    for key, fn in SHAPES.items():
        if key in name:
            return fn
    return tone


def write_clip(folder, name, seconds):
    rng = random.Random(name)
    fn = shape_for(name)
    frames = int(round(seconds * RATE))
    data = bytearray()
    for n in range(frames):
        t = n / RATE
        v = fn(t, seconds, rng) * envelope(t, seconds)
        data += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
    path = folder / (name + ".wav")
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))
    return path


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "content" / "audio"
    table = read_table(folder / "clips.jsonc")
    for name, seconds in sorted(table.items()):
        if not re.fullmatch(r"[A-Za-z0-9_\-]+", name):
            print(f"skipped {name!r}: not a plain file name", file=sys.stderr)
            continue
        print(write_clip(folder, name, float(seconds)).name)


if __name__ == "__main__":
    main()
