#!/usr/bin/python3
"""End-to-end: every example script of examples/ run as its README says, each in
a fresh TORU_HOME; the run must end well, show what the script's "; expect:"
lines name, report no failure and give a drawing that ezdxf audits clean. The
example drawings kept in examples/ must be what make_examples.py writes.

Usage: examples_test.py TORU_BINARY MODULE

A script names how it is run in its "; run:" line: an input drawing of examples/
and/or options of `toru run` (--units). Ends with "N passed, N failed"; the exit
status is 1 when a check failed.
"""
import filecmp
import glob
import os
import shutil
import subprocess
import sys

from harness import PYTHON, audit_clean, run_suite

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
# What a run must never show: a failure report, a dialog line or a command not understood.
FAILURES = ["Program vyvolal výjimku", "cannot read", "Unknown command", "Neočekávaná chyba"]


def header(script, key):
    """The values of the script's "; KEY:" lines."""
    prefix = f"; {key}:"
    with open(script, encoding="utf-8") as f:
        return [line[len(prefix):].strip() for line in f.read().splitlines() if line.startswith(prefix)]


def test_drawings_are_current(suite, toru, module):
    fresh = toru.path("fresh")
    result = subprocess.run([PYTHON, os.path.join(EXAMPLES, "make_examples.py"), fresh], capture_output=True,
                            text=True, timeout=120)
    suite.check("make_examples.py runs", result.returncode == 0, result.stdout + result.stderr)
    for name in sorted(os.listdir(fresh)) if result.returncode == 0 else []:
        suite.check(f"{name} is what make_examples.py writes",
                    filecmp.cmp(os.path.join(fresh, name), os.path.join(EXAMPLES, name), shallow=False))


def test_each_example(suite, toru, module):
    # The scripts run from a copy: they name their files relative to examples/.
    folder = toru.path("examples")
    shutil.copytree(EXAMPLES, folder)
    scripts = sorted(glob.glob(os.path.join(folder, "*.scr")))
    suite.check("examples exist", len(scripts) > 0, folder)
    for script in scripts:
        name = os.path.basename(script)
        run_line = header(script, "run")
        suite.check(f"{name}: has its run line", len(run_line) == 1, str(run_line))
        if len(run_line) != 1:
            continue
        out = os.path.join(folder, name.replace(".scr", ".out.dxf"))
        home = toru.path("home-" + name)
        result = subprocess.run([os.path.abspath(toru.binary), "run", *run_line[0].split(), "-s", name, "-o", out],
                                capture_output=True, text=True, cwd=folder, timeout=120,
                                env=dict(os.environ, TORU_HOME=home, TORU_MODULE=os.path.abspath(module)))
        shown = result.stdout
        suite.check(f"{name}: run ends well", result.returncode == 0, shown + result.stderr)
        for failure in FAILURES:
            suite.check(f"{name}: shows no {failure!r}", failure not in shown, shown)
        for expected in header(script, "expect"):
            suite.check(f"{name}: shows {expected!r}", expected in shown, shown)
        if result.returncode == 0:
            ok, report = audit_clean(out)
            suite.check(f"{name}: ezdxf audit finds nothing", ok, report)


if __name__ == "__main__":
    sys.exit(run_suite("toru-examples-", [test_drawings_are_current, test_each_example]))
