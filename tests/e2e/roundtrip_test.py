#!/usr/bin/python3
"""End-to-end: toru reads drawings made by another program and writes them back.

Usage: roundtrip_test.py TORU_BINARY

Every fixture made by make_fixtures.py must come back through `toru run IN -o OUT`
with nothing lost (dxf_compare.py) and pass ezdxf's audit; every malformed file
must end in exit status 1 with a message naming the line, never a crash; a new
drawing must pass the audit and be read by LibreCAD when it is installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, **kw)


class Suite:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}\n{detail}")


def librecad_reads(path):
    """LibreCAD prints a drawing it can read to a PDF beside it."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    pdf = os.path.splitext(path)[0] + ".pdf"
    result = run(["librecad", "dxf2pdf", path], env=env)
    return os.path.exists(pdf) and os.path.getsize(pdf) > 0, result.stdout + result.stderr


def info_matches_ezdxf(toru, path):
    """Entity counts by space and by layer in `toru info --json` against ezdxf's reading."""
    import json
    import collections
    import ezdxf
    info = json.loads(run([toru, "info", "--json", path]).stdout)
    doc = ezdxf.readfile(path)
    for layout in doc.layouts:
        space = info["spaces_and_blocks"].get(layout.block_record.dxf.name, {"entities": 0, "by_layer": {}})
        by_layer = collections.Counter(e.dxf.layer for e in layout)
        if space["entities"] != len(layout) or dict(by_layer) != space["by_layer"]:
            return False
    return sorted(info["tables"]["LAYER"]) == sorted(layer.dxf.name for layer in doc.layers)


def main():
    toru = sys.argv[1]
    suite = Suite()
    work = tempfile.mkdtemp(prefix="toru-roundtrip-")
    try:
        made = run([PYTHON, os.path.join(HERE, "make_fixtures.py"), work])
        if made.returncode != 0:
            print(made.stdout + made.stderr)
            return 1

        for name in sorted(f for f in os.listdir(work) if f.endswith(".dxf")):
            source = os.path.join(work, name)
            out = os.path.join(work, "out_" + name)
            result = run([toru, "run", source, "-o", out])
            suite.check(f"{name}: toru run exits 0", result.returncode == 0, result.stderr)
            if result.returncode != 0:
                continue
            audit = run([PYTHON, os.path.join(HERE, "ezdxf_audit.py"), out])
            suite.check(f"{name}: ezdxf audit of the saved drawing", audit.returncode == 0, audit.stdout)
            compare = run([PYTHON, os.path.join(HERE, "dxf_compare.py"), source, out])
            suite.check(f"{name}: nothing lost", compare.returncode == 0, compare.stdout + compare.stderr)
            suite.check(f"{name}: toru info counts what ezdxf counts", info_matches_ezdxf(toru, out))
            again = os.path.join(work, "again_" + name)
            run([toru, "run", out, "-o", again])
            with open(out, "rb") as a, open(again, "rb") as b:
                suite.check(f"{name}: a second round trip writes the same bytes", a.read() == b.read())

        bad_dir = os.path.join(work, "bad")
        for name in sorted(os.listdir(bad_dir)):
            out = os.path.join(work, "bad_out.dxf")
            result = run([toru, "run", os.path.join(bad_dir, name), "-o", out])
            suite.check(f"bad/{name}: exit 1 with a message naming the line",
                        result.returncode == 1 and "line " in result.stderr and not os.path.exists(out),
                        f"exit {result.returncode}: {result.stderr}")

        new = os.path.join(work, "new.dxf")
        result = run([toru, "run", "-o", new, "--units", "m"])
        suite.check("new drawing: toru run -o exits 0", result.returncode == 0, result.stderr)
        audit = run([PYTHON, os.path.join(HERE, "ezdxf_audit.py"), "--strict-fixes", new])
        suite.check("new drawing: ezdxf audit without errors or fixes", audit.returncode == 0, audit.stdout)
        if shutil.which("librecad"):
            ok, output = librecad_reads(new)
            suite.check("new drawing: LibreCAD prints it", ok, output)

        missing = os.path.join(work, "no-such-folder", "out.dxf")
        result = run([toru, "run", "-o", missing])
        suite.check("save into a missing folder: exit 1 and a message", result.returncode == 1 and missing in result.stderr,
                    result.stderr)
        # A folder in the way of the rename: the save fails and leaves no temporary file behind.
        blocked = os.path.join(work, "blocked.dxf")
        os.mkdir(blocked)
        result = run([toru, "run", "-o", blocked])
        leftovers = [f for f in os.listdir(work) if f.endswith(".toru-tmp")]
        suite.check("save over a folder: exit 1, folder kept, no temporary file",
                    result.returncode == 1 and os.path.isdir(blocked) and not leftovers, result.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{suite.passed} passed, {suite.failed} failed")
    return 0 if suite.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
