#!/usr/bin/env python3
"""Rebuilds the models with Blender and checks them before they replace the committed ones.

Each model script (every tools/art/*.py that calls artkit.run) writes its
models into a scratch folder. Then, for each fresh file:

- over the budget, or lacking a morph target, joint or texture that the
  committed file or a shipped scene names: a fault line, and nothing of that
  model is written;
- the same content as the committed file: the committed file stays as it is;
- otherwise it replaces (or joins) content/models.

At the end the shipped scenes are checked against the models as they now
stand, and a full rebuild names any committed model that no script makes.
Any fault makes the exit status 1.

    python3 tools/art/rebuild.py [--jobs N] [SCRIPT...]   (tools/art/build installs Blender first)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check  # noqa: E402
from glb import Glb, GlbError  # noqa: E402

REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
MODELS = os.path.join(REPO, "content", "models")
NOT_SCRIPTS = {"artkit.py", "glb.py", "check.py", "rebuild.py", "preview.py"}


def scripts():
    return sorted(f for f in os.listdir(HERE)
                  if f.endswith(".py") and f not in NOT_SCRIPTS and not f.startswith("test_"))


def blender(script, out):
    # A script that raises must fail the run, not end it quietly with what it made so far.
    cmd = ["blender", "-b", "--factory-startup", "-noaudio", "--python-exit-code", "1",
           "-P", os.path.join(HERE, script), "--", out]
    # Debian's Blender embeds Debian's Python and takes its home from the first
    # python3 on the PATH: another Python first (a version manager's) would
    # hide the system's numpy, which the glTF exporter needs.
    env = dict(os.environ, PATH=os.pathsep.join(["/usr/bin", "/bin", os.environ.get("PATH", "")]))
    run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    return run.returncode, run.stdout


def judge(name, fresh, repo=REPO, needs=()):
    """(verdict, lines) for one fresh export: "fault", "same", "changed" or "new".
    `needs` are the scenes' needs (check.scene_needs) to hold it to."""
    models = os.path.join(repo, "content", "models")
    committed_path = os.path.join(models, name + ".glb")
    try:
        new = Glb.read(fresh)
    except (OSError, GlbError) as e:
        return "fault", [str(e)]
    committed = None
    if os.path.exists(committed_path):
        try:
            committed = Glb.read(committed_path)
        except (OSError, GlbError):
            committed = None  # a broken committed file is simply replaced
    lines = check.budget(new, os.path.getsize(fresh))
    if committed is not None:
        lines += check.lost(new, committed)
    for need in needs:
        if os.path.realpath(check.model_path(repo, need.mesh)) == os.path.realpath(committed_path):
            lines += ["%s: %s" % (need.where, line) for line in check.unmet(need, new, committed)]
    if lines:
        return "fault", lines
    if committed is None:
        return "new", []
    why = check.same_content(new, committed)
    return ("same", []) if why is None else ("changed", [why])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jobs", type=int, default=min(5, os.cpu_count() or 1))
    parser.add_argument("scripts", nargs="*", help="scripts to run (file names under tools/art), default all")
    args = parser.parse_args(argv)
    chosen = [s if s.endswith(".py") else s + ".py" for s in args.scripts] or scripts()
    missing = [s for s in chosen if s not in scripts()]
    if missing:
        print("no such model script: %s" % ", ".join(missing))
        return 2
    os.makedirs(MODELS, exist_ok=True)
    needs, _ = check.scene_needs(REPO)
    faults = []
    with tempfile.TemporaryDirectory(prefix="surgeon-art-") as scratch:
        def one(script):
            out = os.path.join(scratch, script[:-3])
            os.makedirs(out)
            status, log = blender(script, out)
            return script, out, status, log

        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = list(pool.map(one, chosen))
        for script, out, status, log in results:
            made = sorted(f for f in os.listdir(out) if f.endswith(".glb"))
            if status != 0 or not made:
                tail = "\n".join(log.strip().splitlines()[-15:])
                faults.append("tools/art/%s: Blender failed (status %d)\n%s" % (script, status, tail))
                continue
            for f in made:
                name = f[:-4]
                verdict, lines = judge(name, os.path.join(out, f), needs=needs)
                rel = "content/models/" + f
                if verdict == "fault":
                    faults += ["%s (from tools/art/%s): %s" % (rel, script, line) for line in lines]
                    continue
                if verdict != "same":
                    shutil.copyfile(os.path.join(out, f), os.path.join(MODELS, f))
                print("%-8s %s%s" % (verdict, rel, (": " + lines[0]) if lines else ""))
        if not args.scripts and not any("Blender failed" in f for f in faults):
            made = {f for _, out, _, _ in results for f in os.listdir(out)}
            for f in sorted(os.listdir(MODELS)):
                if f.endswith(".glb") and f not in made:
                    faults.append("content/models/%s: no script under tools/art makes it" % f)
    faults += check.check_committed(REPO)
    for line in faults:
        print("FAULT", line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
