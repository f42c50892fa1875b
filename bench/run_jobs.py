#!/usr/bin/python3
"""Whole runs against ezdxf and dxflib: DXF read, DXF write and the `toru run` jobs
"z0", "lt1", "kub" and "preved" on generated drawings, with time and peak memory.

    bench/run_jobs.py [--build DIR] [--sizes 10000,100000,1000000] [--ezdxf-max N] [--keep DIR]

The drawings come from toru_make_drawing (the "--old" drawing of the older tools
for the jobs). For each size the script prints one row per task: toru's time and
peak resident memory, the same task done with ezdxf (read, change every entity
the same way, write) and the ratio; reading also with dxflib. Then it checks the
targets: each job at least 50 times faster than ezdxf, reading at least as fast
as dxflib, the largest size at most 12 times the time of the one ten times
smaller, peak memory below 10 times the file. Exit status 3 when one is missed.

Times: "read" and "write" are in-process times of the reader or writer alone
(toru_dxf_io, toru_dxflib_read, ezdxf's readfile/saveas); a job is the wall time
of the whole process (`toru run OLD.dxf -c JOB -o OUT.dxf` against
`python3 run_jobs.py --ezdxf JOB OLD.dxf OUT.dxf`). Peak memory is the process's
maximum resident set size (wait4). Needs /usr/bin/python3 with Debian's python3-ezdxf.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

JOBS = ("z0", "lt1", "kub", "preved")

# ------------------------------------------------------------------ ezdxf side
# The same changes as the module's commands make, done with ezdxf.

# "kub": Czech letters of multi-line texts read in the wrong code page.
KUB = str.maketrans("\u00E8\u00EF\u00EC\u00BE\u00F2\u00F8\u009D\u00F9\u00C8\u00BC\u00D2\u00D8\u008D\u00D9\u00CC\u00CF",
                    "čďěľňřťůČĽŇŘŤŮĚĎ")
# "preved": old linetype and text style names of the older tools and their standard names.
OLD_LINETYPES = {"VODA_SV": "SV", "ZTI-TUV": "TUV", "PLYNOVOD": "PLYN"}
OLD_TEXT_STYLES = {"TEXT-MH": "TR_TXT_MALY", "TEXT-020": "TR_TXT_MALY", "TEXT-NADPIS": "TR_TXT_VELKY"}


def every_entity(doc):
    """Every entity of model space, the layouts and the block definitions."""
    for block in doc.blocks:
        yield from block


def z0(doc):
    for e in every_entity(doc):
        kind = e.dxftype()
        if kind == "LINE":
            start, end = e.dxf.start, e.dxf.end
            if start.z or end.z:
                e.dxf.start, e.dxf.end = start.replace(z=0), end.replace(z=0)
        elif kind == "LWPOLYLINE":
            if e.dxf.get("elevation", 0):
                e.dxf.elevation = 0
        elif kind in ("CIRCLE", "ARC"):
            if e.dxf.center.z:
                e.translate(0, 0, -e.dxf.center.z)
        elif kind in ("TEXT", "MTEXT", "INSERT"):
            if e.dxf.insert.z:
                e.translate(0, 0, -e.dxf.insert.z)


def lt1(doc):
    doc.header["$LTSCALE"] = 1.0  # ezdxf 0.18 refuses $MSLTSCALE, which toru sets too
    for e in every_entity(doc):
        e.dxf.ltscale = 1.0


def kub(doc):
    for e in every_entity(doc):
        if e.dxftype() == "MTEXT":
            fixed = e.text.translate(KUB)
            if fixed != e.text:
                e.text = fixed


def preved(doc):
    for old, new in OLD_LINETYPES.items():
        if old in doc.linetypes and new not in doc.linetypes:
            doc.linetypes.add(new, [3.0, 2.0, -1.0], description=new)
    for old, new in OLD_TEXT_STYLES.items():
        if old in doc.styles and new not in doc.styles:
            doc.styles.add(new, font="isocp.shx")
    for layer in doc.layers:
        layer.dxf.linetype = OLD_LINETYPES.get(layer.dxf.linetype, layer.dxf.linetype)
    for e in every_entity(doc):
        linetype = e.dxf.get("linetype")
        if linetype in OLD_LINETYPES:
            e.dxf.linetype = OLD_LINETYPES[linetype]
        if e.dxftype() in ("TEXT", "MTEXT", "ATTRIB", "ATTDEF"):
            style = e.dxf.get("style")
            if style in OLD_TEXT_STYLES:
                e.dxf.style = OLD_TEXT_STYLES[style]
    for table, names in ((doc.linetypes, OLD_LINETYPES), (doc.styles, OLD_TEXT_STYLES)):
        for old in names:
            if old in table:
                table.remove(old)


CHANGES = {"z0": z0, "lt1": lt1, "kub": kub, "preved": preved}


def ezdxf_worker(job, source, target):
    """Runs in its own process: read, change (job "read" changes nothing), write; prints the times."""
    import ezdxf
    start = time.perf_counter()
    doc = ezdxf.readfile(source)
    read = time.perf_counter() - start
    if job in CHANGES:
        CHANGES[job](doc)
    changed = time.perf_counter()
    if target:
        doc.saveas(target)
    print(json.dumps({"read": read, "write": time.perf_counter() - changed}))


# ------------------------------------------------------------------ measuring

def measure(command, env=None):
    """Runs a command; returns (wall seconds, peak RSS bytes, standard output)."""
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        errors = process.stderr.read().decode(errors="replace")
        out.seek(0)
        text = out.read().decode(errors="replace")
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({process.returncode}):\n{errors}{text[-2000:]}")
    return wall, usage.ru_maxrss * 1024, text


def best(command, repeat, environment=lambda: None):
    """The fastest of several runs: on a shared machine other work only ever slows a run down."""
    runs = [measure(command, environment()) for _ in range(repeat)]
    return min(runs, key=lambda run: (times(run[2]).get("read", 0) + times(run[2]).get("write", 0)) or run[0])


def times(text):
    """"read S write S" (toru_dxf_io, toru_dxflib_read) or the worker's JSON line."""
    lines = text.strip().splitlines()
    line = lines[-1] if lines else ""
    if line.startswith("{"):
        return json.loads(line)
    words = line.split()
    try:
        return {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}
    except ValueError:  # the transcript of a job
        return {}


class Table:
    def __init__(self):
        self.rows = []
        print(f"{'task':<8} {'entities':>9} {'MB':>6} {'toru s':>8} {'toru RSS/file':>13} {'ezdxf s':>9} "
              f"{'ezdxf RSS MB':>12} {'ezdxf/toru':>10} {'dxflib s':>9}")

    def add(self, task, size, file_bytes, toru_s, toru_rss, ezdxf_s=None, ezdxf_rss=None, dxflib_s=None):
        row = dict(task=task, size=size, file=file_bytes, toru=toru_s, rss=toru_rss, ezdxf=ezdxf_s,
                   ezdxf_rss=ezdxf_rss, dxflib=dxflib_s)
        self.rows.append(row)
        cell = lambda value, fmt: format(value, fmt) if value is not None else "-"
        ratio = ezdxf_s / toru_s if ezdxf_s else None
        print(f"{task:<8} {size:>9} {file_bytes / 1e6:>6.1f} {toru_s:>8.3f} {toru_rss / file_bytes:>12.1f}x "
              f"{cell(ezdxf_s, '9.2f'):>9} {cell(ezdxf_rss and ezdxf_rss / 1e6, '12.0f'):>12} "
              f"{cell(ratio, '10.0f'):>10} {cell(dxflib_s, '9.3f'):>9}", flush=True)

    def check(self):
        """Prints each target with its figures; returns whether all are met."""
        ok = True

        def verdict(met, text):
            nonlocal ok
            ok = ok and met
            print(f"{'ok  ' if met else 'MISS'} {text}")

        print()
        for row in self.rows:
            what = f"{row['task']} {row['size']}"
            if row["ezdxf"] and row["task"] in JOBS:
                ratio = row["ezdxf"] / row["toru"]
                verdict(ratio >= 50, f"{what}: {ratio:.0f} times faster than ezdxf (target 50)")
            if row["dxflib"]:
                verdict(row["toru"] <= row["dxflib"],
                        f"{what}: read {row['toru']:.3f} s, dxflib {row['dxflib']:.3f} s (target: no slower)")
            verdict(row["rss"] < 10 * row["file"], f"{what}: peak memory {row['rss'] / row['file']:.1f} x file (target < 10)")
        by = {(r["task"], r["size"]): r for r in self.rows}
        for (task, size), row in by.items():
            smaller = by.get((task, size // 10))
            # Below 100,000 entities the start of the program outweighs the drawing.
            if smaller and smaller["size"] >= 100000:
                growth = row["toru"] / smaller["toru"]
                verdict(growth <= 12, f"{task}: {size} / {size // 10} time = {growth:.1f} (target <= 12)")
        return ok


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "?")
    memory = next((int(line.split()[1]) for line in open("/proc/meminfo") if line.startswith("MemTotal")), 0)
    load = open("/proc/loadavg").read().split()[:3]
    return f"{os.cpu_count()} cores ({model}), {memory / 1024 ** 2:.0f} GiB, load average {' '.join(load)}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-bench"))
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--ezdxf-max", type=int, default=1000000, help="largest size ezdxf is timed on")
    parser.add_argument("--repeat", type=int, default=3, help="toru runs per task, the fastest counts")
    parser.add_argument("--keep", help="folder for the drawings (kept); default a temporary one")
    args = parser.parse_args()

    binary = lambda name: os.path.join(os.path.abspath(args.build), "bin", name)
    for name in ("toru", "toru_make_drawing", "toru_dxf_io"):
        if not os.path.exists(binary(name)):
            sys.exit(f"{binary(name)} is missing: cmake --build {args.build} --target {name}")
    dxflib = binary("toru_dxflib_read") if os.path.exists(binary("toru_dxflib_read")) else None
    work = args.keep or tempfile.mkdtemp(prefix="toru-jobs-")
    os.makedirs(work, exist_ok=True)
    me = [sys.executable, os.path.abspath(__file__), "--ezdxf"]

    print(f"machine: {machine()}")
    if not dxflib:
        print("dxflib reader not built (install libdxflib-dev): no native comparison")
    table = Table()
    homes = tempfile.mkdtemp(prefix="toru-homes-")  # each run's TORU_HOME, removed at the end
    try:
        for size in (int(s) for s in args.sizes.split(",")):
            drawing, old = os.path.join(work, f"drawing_{size}.dxf"), os.path.join(work, f"old_{size}.dxf")
            for path, extra in ((drawing, []), (old, ["--old"])):
                if not os.path.exists(path):
                    measure([binary("toru_make_drawing"), str(size), path, *extra])
            with_ezdxf = size <= args.ezdxf_max
            file_bytes = os.path.getsize(drawing)
            out = os.path.join(work, "out.dxf")

            _, rss, text = best([binary("toru_dxf_io"), drawing, out], args.repeat)
            toru = times(text)
            ez = ez_rss = None
            if with_ezdxf:
                _, ez_rss, text = measure(me + ["read", drawing, out])
                ez = times(text)
            native = times(best([dxflib, drawing], args.repeat)[2])["read"] if dxflib else None
            table.add("read", size, file_bytes, toru["read"], rss, ez and ez["read"], ez_rss, native)
            table.add("write", size, file_bytes, toru["write"], rss, ez and ez["write"], ez_rss)

            old_bytes = os.path.getsize(old)
            for job in JOBS:
                # Each run starts from a fresh TORU_HOME.
                fresh = lambda: dict(os.environ, TORU_HOME=tempfile.mkdtemp(dir=homes, prefix="home-"))
                wall, rss, _ = best([binary("toru"), "run", old, "-c", job, "-o", out], args.repeat, fresh)
                ez_wall = ez_rss = None
                if with_ezdxf:
                    ez_wall, ez_rss, _ = measure(me + [job, old, out])
                table.add(job, size, old_bytes, wall, rss, ez_wall, ez_rss)
    finally:
        shutil.rmtree(homes, ignore_errors=True)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if table.check() else 3)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--ezdxf":
        ezdxf_worker(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        main()
