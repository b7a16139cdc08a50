#!/usr/bin/env python3
"""Makes every sound clip of the game into content/audio/ (run through
tools/audio/build, which installs espeak-ng, sox and vorbis-tools first).

- voices: each line of content/audio/voices.jsonc, spoken by espeak-ng in its
  speaker's voice;
- effects and music: the sox recipes of recipes.py.

Each clip becomes NAME.ogg, Ogg Vorbis with a stream serial fixed by its
name and no comments, so rebuilding what did not change writes the same
bytes. The table of clip lengths, content/audio/clips.jsonc, is written from
the files themselves. Sound files no recipe or line makes any more are
removed. Last, a listening sheet: each clip's length, peak and loudness, and
what looks wrong (a clipped peak, a long effect, a seam in a loop).

    tools/audio/build [--only NAME ...]
"""
import argparse
import json
import math
import re
import struct
import subprocess
import sys
import tempfile
import wave
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the scripts
sys.path.insert(0, str(Path(__file__).resolve().parent))
from recipes import EFFECTS, MUSIC  # noqa: E402
from soxkit import Kit, db  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
AUDIO = ROOT / "content" / "audio"
VOICE_RATE = 22050
# Vorbis quality per kind: speech and music are kept small, effects crisp.
QUALITY = {"voice": 3, "effect": 4, "music": 2}
LONGEST_EFFECT = 2.0  # seconds; an effect past this is probably a mistake
NAME = re.compile(r"[a-z0-9_]+")


def read_jsonc(path):
    """Commented JSON: // and /* */ comments outside strings are dropped."""
    text = path.read_text(encoding="utf-8")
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
    return json.loads("".join(out))


def fail(message):
    print(f"tools/audio: {message}", file=sys.stderr)
    sys.exit(1)


def read_voices(path):
    table = read_jsonc(path)
    speakers, lines = table.get("speakers", {}), table.get("lines", {})
    for name, line in lines.items():
        if not NAME.fullmatch(name):
            fail(f"{path.name}: clip \"{name}\": a clip name is lower-case letters, digits and _")
        if line.get("speaker") not in speakers:
            fail(f"{path.name}: clip \"{name}\": no speaker \"{line.get('speaker')}\" among {sorted(speakers)}")
        if not isinstance(line.get("text"), str) or not line["text"].strip():
            fail(f"{path.name}: clip \"{name}\": no text")
    return speakers, lines


def ogg_length(path):
    """Seconds, from the identification header's rate and the last page's position."""
    data = path.read_bytes()
    rate, granule, pos = 0, 0, 0
    while pos + 27 <= len(data) and data[pos:pos + 4] == b"OggS":
        segments = data[pos + 26]
        lacing = data[pos + 27:pos + 27 + segments]
        body = pos + 27 + segments
        if pos == 0:
            rate = struct.unpack_from("<I", data, body + 12)[0]
        g = struct.unpack_from("<Q", data, pos + 6)[0]
        if g != 0xFFFFFFFFFFFFFFFF:
            granule = g
        pos = body + sum(lacing)
    if not rate:
        fail(f"{path}: no Vorbis stream")
    return granule / rate


def samples(path):
    with wave.open(str(path), "rb") as w:
        frames = w.readframes(w.getnframes())
    return struct.unpack(f"<{len(frames) // 2}h", frames)


def listen(pcm, kind, loop):
    """What reading the samples tells: peak and loudness in dBFS, and faults."""
    s = samples(pcm)
    peak = max(abs(x) for x in s) / 32768
    rms = math.sqrt(sum(x * x for x in s) / len(s)) / 32768
    faults = []
    if peak >= 0.999:
        faults.append("clipped")
    if peak < 0.01:
        faults.append("nearly silent")
    seconds = len(s) / wave.open(str(pcm), "rb").getframerate()
    if kind == "effect" and seconds > LONGEST_EFFECT and not loop:
        faults.append(f"long for an effect ({seconds:.2f} s)")
    if loop:
        # The step from the last sample round to the first, against the
        # sound's usual step from one sample to the next: a seam is heard as
        # a click well above it.
        seam = abs(s[0] - s[-1])
        usual = math.sqrt(sum((a - b) ** 2 for a, b in zip(s, s[1:])) / max(1, len(s) - 1))
        if seam > 4 * usual + 64:
            faults.append(f"a seam at the loop ({seam / 32768:.3f} of full scale)")
    else:
        # A one-shot sound must not end on a click.
        if abs(s[-1]) / 32768 > 0.02:
            faults.append("ends on a click")
    return peak, rms, faults


def encode(pcm, name, kind, out):
    """Ogg Vorbis with a serial fixed by the clip's name; written only when
    the bytes differ from the file there."""
    serial = zlib.crc32(name.encode()) & 0x7FFFFFFF
    tmp = pcm.with_suffix(".ogg")
    subprocess.run(["oggenc", "-Q", "--serial", str(serial), "-q", str(QUALITY[kind]), "-o", str(tmp), str(pcm)],
                   check=True)
    new = tmp.read_bytes()
    if not out.exists() or out.read_bytes() != new:
        out.write_bytes(new)
        return True
    return False


def speak(kit, work, name, line, speaker):
    text = work / f"{name}.txt"
    text.write_text(line["text"], encoding="utf-8")
    raw = work / f"{name}-espeak.wav"
    subprocess.run(["espeak-ng", "-v", speaker["voice"], "-s", str(speaker.get("speed", 160)),
                    "-p", str(speaker.get("pitch", 50)), "-f", str(text), "-w", str(raw)], check=True)
    # Trimmed of espeak's silences, with a breath of room either side.
    return kit.fx(raw, "highpass", 70, "silence", 1, 0.01, "0.1%", "reverse", "silence", 1, 0.01, "0.1%", "reverse",
                  "pad", 0.03, 0.12, rate=VOICE_RATE)


def write_table(clips):
    groups = [("effects (tools/audio/recipes.py)", "effect"), ("music (tools/audio/recipes.py)", "music"),
              ("voices (content/audio/voices.jsonc)", "voice")]
    rows = []
    for title, kind in groups:
        members = sorted((n, c) for n, c in clips.items() if c["kind"] == kind)
        if not members:
            continue
        rows.append(("comment", title))
        rows += [("clip", n, c) for n, c in members]
    last = max(i for i, r in enumerate(rows) if r[0] == "clip")
    width = max(len(r[1]) for r in rows if r[0] == "clip") + 4
    out = ["// How long each sound clip plays, in seconds, read from its file. Written by",
           "// tools/audio/build with the clips themselves (content/audio/NAME.ogg): edit",
           "// the recipes or voices.jsonc and rebuild, not this table. A clip not listed",
           "// here plays until it is stopped (or for ever when nothing stops it).",
           "{"]
    for i, r in enumerate(rows):
        if r[0] == "comment":
            out.append(f"    // {r[1]}")
            continue
        _, n, c = r
        entry = f'"{n}": {c["seconds"]:.3f}' + ("" if i == last else ",")
        out.append(f"    {entry.ljust(width + 8)}// {c['what']}")
    out.append("}")
    text = "\n".join(out) + "\n"
    table = AUDIO / "clips.jsonc"
    if not table.exists() or table.read_text(encoding="utf-8") != text:
        table.write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description="Makes the game's sound clips.")
    parser.add_argument("--only", nargs="*", default=None, help="rebuild only these clips (the table keeps the rest)")
    args = parser.parse_args()
    speakers, lines = read_voices(AUDIO / "voices.jsonc")
    clash = set(lines) & (set(EFFECTS) | set(MUSIC))
    if clash:
        fail(f"voices.jsonc names clips that recipes make too: {sorted(clash)}")

    jobs = {}
    for name, r in EFFECTS.items():
        jobs[name] = ("effect", r)
    for name, r in MUSIC.items():
        jobs[name] = ("music", r)
    for name, line in lines.items():
        jobs[name] = ("voice", line)

    clips, changed, sheet = {}, [], []
    with tempfile.TemporaryDirectory(prefix="surgeon-audio-") as tmp:
        work = Path(tmp)
        for name in sorted(jobs):
            kind, job = jobs[name]
            out = AUDIO / f"{name}.ogg"
            if kind == "voice":
                what = f'{job["speaker"]}: "{job["text"]}"'
                loop = False
            else:
                what, loop = job["what"], job["loop"]
            if args.only is None or name in args.only:
                kit = Kit(work / name, rate=VOICE_RATE if kind == "voice" else 44100)
                kit.folder.mkdir()
                if kind == "voice":
                    sound, peak_db = speak(kit, work, name, job, speakers[job["speaker"]]), -3.0
                else:
                    sound, peak_db = job["make"](kit), job["peak_db"]
                pcm = kit.finish(sound, peak_db, work / f"{name}.wav")
                peak, rms, faults = listen(pcm, kind, loop)
                if encode(pcm, name, kind, out):
                    changed.append(out.name)
                sheet.append((name, kind, peak, rms, faults))
            elif not out.exists():
                fail(f"{out.name} is missing: rebuild it too")
            clips[name] = {"kind": kind, "what": what, "seconds": math.ceil(ogg_length(out) * 1000 - 1e-6) / 1000}

    # The stand-ins and any clip no recipe or line makes any more.
    if args.only is None:
        for f in sorted(AUDIO.glob("*.ogg")) + sorted(AUDIO.glob("*.wav")):
            if f.stem not in clips or f.suffix == ".wav":
                f.unlink()
                changed.append(f"{f.name} (removed)")
    write_table(clips)

    total = sum(f.stat().st_size for f in AUDIO.iterdir())
    print(f"{'clip':<36}{'kind':<8}{'seconds':>8}{'peak dB':>9}{'rms dB':>8}  faults")
    for name, kind, peak, rms, faults in sheet:
        print(f"{name:<36}{kind:<8}{clips[name]['seconds']:>8.3f}{db(peak):>9.1f}{db(rms):>8.1f}  {', '.join(faults)}")
    print(f"{len(clips)} clips, content/audio/ holds {total / 1024:.0f} KiB; changed: {', '.join(changed) or 'nothing'}")
    if any(f for *_, f in sheet):
        fail("some clips look wrong (see faults above)")


if __name__ == "__main__":
    main()
