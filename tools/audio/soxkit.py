"""Small building blocks over sox for making clips: tones and noises, effects,
layering pieces at offsets, joining, and making a loop whose end runs into
its start. Every call is repeatable: sox runs with -R (fixed seeds for its
noise) and -D (no dither), so the same recipe gives the same samples."""
import math
import subprocess
from pathlib import Path

RATE = 44100


def note(name):
    """Frequency of a note such as "A4" or "C#3" (equal temperament, A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    letter, rest = name[0], name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    semitones = steps[letter] + shift + 12 * (int(rest) - 4)
    return 440.0 * 2 ** (semitones / 12)


class Kit:
    def __init__(self, folder, rate=RATE):
        self.folder = Path(folder)
        self.rate = rate
        self.count = 0

    def _new(self, hint="part"):
        self.count += 1
        return self.folder / f"{self.count:04d}-{hint}.wav"

    def sox(self, *args):
        subprocess.run(["sox", "-R", "-D", "-V1", *map(str, args)], check=True)

    def synth(self, seconds, *tones, fx=()):
        """A mono sound made by sox's synth (e.g. "sine", 440), then effects."""
        out = self._new("synth")
        self.sox("-n", "-r", self.rate, "-c", 1, "-b", 16, out, "synth", f"{seconds:.6f}", *tones, *fx)
        return out

    def silence(self, seconds):
        return self.synth(seconds, "sine", 0, fx=("vol", 0))

    def fx(self, src, *effects, rate=None):
        out = self._new("fx")
        self.sox(src, "-r", rate or self.rate, "-c", 1, "-b", 16, out, *effects)
        return out

    def layer(self, *parts, seconds=None):
        """Mixes (file, offset in seconds, gain) parts into one; `seconds`
        trims or pads the result to that length."""
        inputs = []
        for path, offset, gain in parts:
            src = self.fx(path, "pad", f"{offset:.6f}") if offset > 0 else path
            inputs += ["-v", f"{gain:.6f}", src]
        out = self._new("mix")
        if len(parts) == 1:
            self.sox("-v", parts[0][2], src, out)
        else:
            self.sox("-m", *inputs, out)
        return self.fit(out, seconds) if seconds is not None else out

    def join(self, *paths):
        out = self._new("join")
        self.sox(*paths, out)
        return out

    def fit(self, src, seconds):
        """Exactly `seconds` long: cut, or padded with silence."""
        frames = round(seconds * self.rate)
        return self.fx(src, "pad", 0, f"{seconds:.6f}", "trim", 0, f"{frames}s")

    def loop(self, src, seconds):
        """A loop `seconds` long from a sound that rings on past that: what
        rings past the end is laid over the start, so the end runs into the
        start as it would if the sound went round again."""
        frames = round(seconds * self.rate)
        head = self.fx(src, "trim", 0, f"{frames}s")
        tail = self.fx(src, "trim", f"{frames}s")
        return self.fit(self.layer((head, 0, 1), (tail, 0, 1)), seconds)

    def finish(self, src, peak_db, out, rate=None):
        """Normalised so its loudest sample is `peak_db` below full scale."""
        self.sox(src, "-r", rate or self.rate, "-c", 1, "-b", 16, out, "gain", "-n", f"{peak_db:.2f}")
        return out


def decay(seconds, attack=0.002):
    """Effects for a struck sound: a quick rise, then a fall over `seconds`."""
    return ("fade", "l", f"{attack:.4f}", f"{seconds:.4f}", f"{seconds - attack:.4f}")


def swell(seconds, attack, release):
    """Effects for a held sound: a slow rise and a slow fall."""
    return ("fade", "q", f"{attack:.4f}", f"{seconds:.4f}", f"{release:.4f}")


def cycles(freq, seconds):
    """The nearest frequency to `freq` that fits a whole number of cycles in
    `seconds`, so a tone held through a loop meets itself at the join."""
    return max(1, round(freq * seconds)) / seconds


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf
