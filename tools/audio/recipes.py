"""The game's sound effects and music, each a recipe of sox tones, noises and
effects. A recipe returns the unfinished sound; the build normalises it to
the recipe's peak level and encodes it. `loop` marks clips the game loops:
their end must run into their start without a click."""
from soxkit import cycles, decay, note, swell

EFFECTS = {}
MUSIC = {}


def effect(name, what, peak_db=-3.0, loop=False):
    def register(fn):
        EFFECTS[name] = {"make": fn, "what": what, "peak_db": peak_db, "loop": loop}
        return fn
    return register


def music(name, what, peak_db=-16.0):
    def register(fn):
        MUSIC[name] = {"make": fn, "what": what, "peak_db": peak_db, "loop": True}
        return fn
    return register


# ---- Effects -------------------------------------------------------------------

@effect("cut", "a scalpel drawn through skin")
def cut(k):
    edge = k.synth(0.34, "whitenoise", fx=("highpass", 3500, "lowpass", 9000, *decay(0.34, 0.006)))
    flesh = k.synth(0.34, "pinknoise", fx=("lowpass", 1400, "tremolo", 23, 60, *swell(0.34, 0.03, 0.28)))
    return k.layer((edge, 0, 1.0), (flesh, 0, 0.6), seconds=0.4)


def snip(k):
    ring = k.synth(0.12, "pluck", 2900, fx=("highpass", 1200, *decay(0.12)))
    click = k.synth(0.025, "whitenoise", fx=("highpass", 4000, *decay(0.025, 0.001)))
    return k.layer((ring, 0, 0.7), (click, 0, 1.0))


@effect("scissors", "two snips of surgical scissors")
def scissors(k):
    return k.layer((snip(k), 0.01, 1.0), (snip(k), 0.27, 0.85), seconds=0.45)


def rasp(k, seconds, freq, wobble):
    teeth = k.synth(seconds, "sawtooth", freq, fx=("bandpass", 1800, "1.2q", "overdrive", 8))
    grit = k.synth(seconds, "whitenoise", fx=("bandpass", 3200, "1.5q", "tremolo", wobble, 70))
    return k.layer((teeth, 0, 0.8), (grit, 0, 0.6))


@effect("saw", "one stroke of a bone saw, back and forth")
def saw(k):
    push = k.fx(rasp(k, 0.5, "150:200", 14), *swell(0.5, 0.04, 0.12))
    pull = k.fx(rasp(k, 0.5, "190:140", 11), *swell(0.5, 0.04, 0.12))
    return k.layer((push, 0, 1.0), (pull, 0.5, 0.85), seconds=1.0)


@effect("saw_loop", "a running bone saw, looped while it cuts", peak_db=-6.0, loop=True)
def saw_loop(k):
    # Every part repeats a whole number of times a second, and the second
    # taken lies past the filters' start, so the end meets the start.
    motor = k.synth(2.0, "sawtooth", cycles(120, 1), "sine", "mix", cycles(240, 1),
                    fx=("lowpass", 2500, "tremolo", 8, 35))
    grit = k.synth(2.0, "whitenoise", fx=("bandpass", 3000, "1.5q", "tremolo", 16, 60))
    both = k.layer((motor, 0, 0.8), (grit, 0, 0.45))
    return k.fx(both, "trim", 0.5, 1.0)


@effect("injection", "a syringe's plunger pressed home")
def injection(k):
    press = k.synth(0.02, "whitenoise", fx=("bandpass", 2500, "2q", *decay(0.02, 0.001)))
    hiss = k.synth(0.7, "pinknoise", fx=("bandpass", 1800, "0.8q", *swell(0.7, 0.08, 0.3)))
    stop = k.synth(0.03, "sine", 900, fx=decay(0.03, 0.001))
    return k.layer((press, 0, 1.0), (hiss, 0.03, 0.45), (stop, 0.74, 0.5), seconds=0.85)


@effect("suction", "a surgical suction tip drawing blood, looped while it runs", peak_db=-8.0, loop=True)
def suction(k):
    # Whole cycles a second and a second taken past the filters' start, so
    # the loop's end meets its start.
    hiss = k.synth(2.0, "pinknoise", fx=("bandpass", 1400, "0.9q", "tremolo", 6, 30))
    gurgle = k.synth(2.0, "sine", cycles(180, 1), fx=("tremolo", 9, 85, "lowpass", 600))
    both = k.layer((hiss, 0, 0.9), (gurgle, 0, 0.35))
    return k.fx(both, "trim", 0.5, 1.0)


@effect("heart_monitor", "one beat of the heart monitor: a beep and a second's wait", peak_db=-8.0, loop=True)
def heart_monitor(k):
    beep = k.synth(0.13, "sine", 1000, "sine", "mix", 2000, fx=("fade", "q", 0.005, 0.13, 0.03))
    return k.layer((beep, 0.01, 1.0), seconds=1.0)


def step(k):
    thud = k.synth(0.14, "sine", "90:45", fx=decay(0.14, 0.004))
    scuff = k.synth(0.09, "brownnoise", fx=("lowpass", 900, *decay(0.09, 0.003)))
    heel = k.synth(0.012, "whitenoise", fx=("bandpass", 2500, "1q", *decay(0.012, 0.001)))
    return k.layer((thud, 0, 1.0), (scuff, 0.004, 0.7), (heel, 0, 0.25))


@effect("footsteps", "two steps on a hospital floor, left and right", loop=True)
def footsteps(k):
    return k.layer((step(k), 0.01, 1.0), (step(k), 0.51, 0.85), seconds=1.0)


@effect("door", "a swing door of the ward: it swings, then bumps shut")
def door(k):
    swing = k.synth(0.6, "pinknoise", fx=("lowpass", 700, *swell(0.6, 0.25, 0.3)))
    creak = k.synth(0.35, "sawtooth", "310:260", fx=("bandpass", 900, "3q", "tremolo", 32, 80, *swell(0.35, 0.08, 0.2)))
    bump = k.synth(0.3, "sine", "70:40", fx=decay(0.3, 0.003))
    thump = k.synth(0.16, "brownnoise", fx=("lowpass", 500, *decay(0.16, 0.002)))
    latch = k.synth(0.02, "square", 2200, fx=decay(0.02, 0.001))
    return k.layer((swing, 0, 0.6), (creak, 0.12, 0.25), (bump, 0.6, 1.0), (thump, 0.6, 0.8), (latch, 0.64, 0.3),
                   seconds=1.0)


@effect("button_click", "a press of a menu button", peak_db=-6.0)
def button_click(k):
    tick = k.synth(0.008, "square", 1800, fx=decay(0.008, 0.0005))
    body = k.synth(0.04, "sine", 700, fx=decay(0.04, 0.001))
    return k.layer((tick, 0, 0.6), (body, 0, 1.0), seconds=0.06)


def chime(k, freq, seconds):
    # A plucked string is bright at first; softened, it rings like a bell.
    return k.layer((k.synth(seconds, "pluck", freq, fx=("lowpass", 4500, *decay(seconds))), 0, 1.0),
                   (k.synth(seconds, "sine", freq * 2, fx=decay(seconds * 0.5)), 0, 0.2))


@effect("success", "the operation went well: a rising major arpeggio", peak_db=-4.0)
def success(k):
    notes = ["C5", "E5", "G5", "C6"]
    parts = [(chime(k, note(n), 0.7), 0.12 * i, 1.0) for i, n in enumerate(notes)]
    return k.fx(k.layer(*parts, seconds=1.1), "reverb", 30, 50, 60, "fade", "t", 0, 1.1, 0.15)


@effect("failure", "the operation went wrong: a falling minor line", peak_db=-7.0)
def failure(k):
    def tone(n, seconds):
        return k.synth(seconds, "triangle", note(n), "sine", "mix", note(n) / 2,
                       fx=("lowpass", 1500, "tremolo", 5, 20, *swell(seconds, 0.02, seconds * 0.5)))
    line = k.layer((tone("G4", 0.32), 0, 1.0), (tone("Eb4", 0.32), 0.3, 1.0), (tone("C4", 0.8), 0.6, 1.0),
                   seconds=1.4)
    return k.fx(line, "reverb", 25, 50, 50, "fade", "t", 0, 1.4, 0.2)


@effect("marker_appear", "a cut marker shows on the organ: a soft two-note chime", peak_db=-6.0)
def marker_appear(k):
    return k.layer((chime(k, note("E6"), 0.42), 0, 1.0), (chime(k, note("A6"), 0.38), 0.08, 0.8), seconds=0.5)


@effect("organ_event", "a cut is made in the organ: a wet snip")
def organ_event(k):
    squelch = k.synth(0.5, "pinknoise", fx=("lowpass", 900, "tremolo", 19, 70, *decay(0.5, 0.01)))
    drop = k.synth(0.3, "sine", "220:90", fx=decay(0.3, 0.004))
    return k.layer((snip(k), 0, 0.8), (squelch, 0.02, 1.0), (drop, 0.02, 0.5), seconds=0.6)


# ---- Music -----------------------------------------------------------------------

def pad_chord(k, notes, seconds, ring):
    """A held chord of soft triangle and sine tones, rising slowly and ringing
    `ring` seconds past its place."""
    tones = []
    for i, n in enumerate(notes):
        tones += ["triangle" if i == 0 else "sine"] + (["mix"] if i else []) + [note(n)]
    return k.synth(seconds + ring, *tones, fx=("lowpass", 2400, *swell(seconds + ring, 1.2, ring + 0.8)))


def pluck_line(k, notes, gap, ring=1.2):
    return k.layer(*[(k.synth(ring, "pluck", note(n), fx=("lowpass", 3000, *decay(ring))), gap * i, 1.0)
                     for i, n in enumerate(notes)])


def score(k, bars, bar, ring, extra=()):
    """Lays each (chord, arpeggio) bar in turn, then wraps what rings past the
    last bar over the first, so the piece loops without a seam."""
    length = bar * len(bars)
    parts = list(extra)
    for i, (chord, arpeggio) in enumerate(bars):
        parts.append((pad_chord(k, chord, bar, ring), bar * i, 0.55))
        if arpeggio:
            parts.append((pluck_line(k, arpeggio, bar / len(arpeggio)), bar * i, 0.22))
    room = k.fx(k.layer(*parts, seconds=length + ring + 1.5), "reverb", 60, 50, 90)
    return k.loop(room, length)


@music("music_menu", "the menus: a calm loop in C major, 32 s")
def music_menu(k):
    bars = [
        (["C3", "E4", "G4", "B4"], ["C5", "G4", "E5", "G4"]),
        (["A2", "C4", "E4", "G4"], ["A4", "E4", "C5", "E4"]),
        (["F2", "A3", "C4", "E4"], ["F4", "C5", "A4", "C5"]),
        (["G2", "B3", "D4", "G4"], ["G4", "D5", "B4", "D5"]),
        (["C3", "E4", "G4", "C5"], ["E5", "C5", "G4", "C5"]),
        (["E2", "B3", "E4", "G4"], ["B4", "G4", "E5", "G4"]),
        (["F2", "A3", "C4", "F4"], ["A4", "F4", "C5", "A4"]),
        (["G2", "B3", "D4", "F4"], ["D5", "B4", "G4", "B4"]),
    ]
    return score(k, bars, 4.0, 2.5)


@music("music_operation", "the operating theatre: a slow, watchful loop in A minor, 32 s")
def music_operation(k):
    length = 32.0
    # A low drone held through the whole loop (whole cycles, so it meets
    # itself at the join) and a soft pulse on every second beat.
    drone = k.synth(length, "sine", cycles(note("A1"), length), "sine", "mix", cycles(note("E2"), length),
                    fx=("tremolo", 0.25, 30))
    pulse = k.synth(0.35, "sine", "75:50", fx=decay(0.35, 0.01))
    beats = [(pulse, 2.0 * i, 0.45) for i in range(int(length / 2))]
    bars = [
        (["A2", "C4", "E4"], None),
        (["F2", "A3", "C4"], ["A4", "E4", "C4"]),
        (["D3", "F3", "A3"], None),
        (["E2", "G#3", "B3"], ["B4", "G#4", "E4"]),
        (["A2", "C4", "E4"], None),
        (["F2", "A3", "C4"], ["C5", "A4", "F4"]),
        (["D3", "F3", "A3"], None),
        (["E2", "G#3", "D4"], ["D5", "B4", "G#4"]),
    ]
    beat_bed = k.layer(*beats, seconds=length)
    return k.layer((score(k, bars, 4.0, 3.0), 0, 1.0), (drone, 0, 0.35), (beat_bed, 0, 1.0), seconds=length)
