#!/usr/bin/python3
"""End-to-end: the main job as run.sh runs it. examples/demo.scr on a new drawing
in millimetres and examples/site.scr on a new drawing in metres, from a copy of
examples/ and in a fresh TORU_HOME; the saved drawings read back with ezdxf hold
what the scripts drew, audit clean and print through LibreCAD when it is there.

Usage: demo_test.py TORU_BINARY MODULE
"""
import os
import shutil
import subprocess
import sys

import ezdxf

from harness import audit_clean, run_suite

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
FAILURES = ["Program vyvolal výjimku", "Unknown command", "Neočekávaná chyba", "not found"]


def run_script(suite, toru, module, script, units):
    """Runs SCRIPT from the copy of examples/ as run.sh does; answers the saved drawing or None."""
    folder = toru.path("examples")
    if not os.path.isdir(folder):
        shutil.copytree(EXAMPLES, folder)
    out = toru.path(script.replace(".scr", ".dxf"))
    result = subprocess.run([os.path.abspath(toru.binary), "run", "--units", units, "-s", script, "-o", out],
                            capture_output=True, text=True, cwd=folder, timeout=120,
                            env=dict(os.environ, TORU_HOME=toru.path("home"), TORU_MODULE=os.path.abspath(module)))
    suite.check(f"{script}: run ends well", result.returncode == 0, result.stdout + result.stderr)
    for failure in FAILURES:
        suite.check(f"{script}: shows no {failure!r}", failure not in result.stdout, result.stdout)
    if result.returncode != 0:
        return None, result.stdout
    ok, report = audit_clean(out)
    suite.check(f"{script}: ezdxf audit finds nothing", ok, report)
    return out, result.stdout


def prints_through_librecad(suite, path):
    if shutil.which("librecad") is None:
        print(f"skip {os.path.basename(path)}: LibreCAD is not installed")
        return
    pdf = path[:-4] + ".pdf"
    result = subprocess.run(["librecad", "dxf2pdf", os.path.basename(path)], capture_output=True, text=True,
                            cwd=os.path.dirname(path), timeout=120, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    printed = result.returncode == 0 and os.path.isfile(pdf) and os.path.getsize(pdf) > 1000
    suite.check(f"{os.path.basename(path)} prints through LibreCAD", printed, result.stdout + result.stderr)


def layers_of(msp, kind):
    return sorted(e.dxf.layer for e in msp.query(kind))


def test_demo(suite, toru, module):
    path, shown = run_script(suite, toru, module, "demo.scr", "mm")
    if path is None:
        return
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    suite.check("demo: a drawing in millimetres", doc.header.get("$INSUNITS") == 4)
    # mut: three parallel runs of three legs, one layer a pipe, with the layers' own linetypes.
    for layer, linetype in [("ZT-voda_SV", "SV"), ("ZT-voda_TUV", "TUV"), ("ZT-voda_CIRK", "CIRKULACE")]:
        pipes = [e for e in msp.query("LINE") if e.dxf.layer == layer]
        suite.check(f"demo: pipes on {layer}", len(pipes) >= 3, str(len(pipes)))
        suite.check(f"demo: {layer} has linetype {linetype}",
                    doc.layers.has_entry(layer) and doc.layers.get(layer).dxf.linetype == linetype)
    tuv = sorted((round(e.dxf.start.y), round(e.dxf.end.y)) for e in msp.query("LINE")
                 if e.dxf.layer == "ZT-voda_TUV" and round(e.dxf.start.y) == round(e.dxf.end.y))
    suite.check("demo: hot water runs 100 mm beside cold water", tuv == [(5300, 5300)], str(tuv))
    sewage = [e for e in msp.query("LWPOLYLINE") if e.dxf.layer == "TU_ZT-kanalizace"]
    suite.check("demo: the sewage run on the standard layer", len(sewage) == 1)
    suite.check("demo: the sewage layer is described as a standard one",
                doc.layers.get("TU_ZT-kanalizace").description == "TORU_1_ZT-kanalizace")
    # ko: aligned dimensions with the labels of the current material on the layer kóty.
    labels = [e.dxf.text for e in msp.query("DIMENSION") if e.dxf.layer == "TU_kóty"]
    suite.check("demo: two pipe labels", len(labels) == 2 and all("x" in t for t in labels), str(labels))
    # kac: markers with the heights of floor, ceiling and sewage bottom.
    heights = sorted(a.dxf.text for e in msp.query("INSERT") if e.dxf.layer == "TU_kóty_výškové"
                     for a in e.attribs if a.dxf.tag == "VYSKA")
    suite.check("demo: elevation markers", heights == sorted(["%%p0.000", "+2.800", "-0.450"]), str(heights))
    # ram: an A3 frame scaled by the annotation scale 1:50, with its parameter record.
    frames = [e for e in msp.query("INSERT") if e.dxf.name.startswith("TORU_RAMECEK")]
    suite.check("demo: one frame on the layer rámeček", len(frames) == 1 and frames[0].dxf.layer == "TU_rámeček")
    if len(frames) == 1:
        block = doc.blocks.get(frames[0].dxf.name)
        texts = {e.dxf.tag: e.dxf.text for e in block.query("ATTDEF")}
        suite.check("demo: the frame is A3 at 1:50",
                    frames[0].dxf.xscale == 50 and texts.get("POP_RAM") == "420 x 297 - 2 A4", str(texts))
    suite.check("demo: the walls on their layer", layers_of(msp, "LWPOLYLINE").count("stavba") == 1)
    prints_through_librecad(suite, path)


def test_site(suite, toru, module):
    path, shown = run_script(suite, toru, module, "site.scr", "m")
    if path is None:
        return
    # vvs and vvvv report from the attributes of the two manholes 20 m apart.
    for expected in ["Šachta Š1 - hloubka: 1.70 m  (Poklop: 245.30, Dno: 243.60)",
                     "Počátek 243.60 [m], konec 243.20 [m], vzdálenost 20.000 [m], spád [‰] 20.00",
                     "Počátek 243.60 [m], konec 243.00 [m], vzdálenost 20.000 [m], spád [‰] 30.00"]:
        suite.check(f"site: shows {expected!r}", expected in shown, shown)
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    suite.check("site: a drawing in metres", doc.header.get("$INSUNITS") == 6)
    # nactiJTSK: point 2 (X 1045210, Y 742520) is drawn at (-Y, -X) with its label.
    points = {e.dxf.text: (e.dxf.insert.x, e.dxf.insert.y) for e in msp.query("TEXT")}
    suite.check("site: seven surveyed points", len(points) == 7 and len(msp.query("CIRCLE")) == 7, str(points))
    suite.check("site: point 2 where S-JTSK puts it", points.get("2 - 245.30 m") == (-742520.0, -1045210.0),
                str(points))
    manholes = {a.dxf.text: e.dxf.insert for e in msp.query("INSERT") if e.dxf.name == "sachta"
                for a in e.attribs if a.dxf.tag == "OZNS"}
    suite.check("site: two manholes", sorted(manholes) == ["Š1", "Š2"], str(manholes))
    sewer = [e for e in msp.query("LWPOLYLINE") if e.dxf.layer == "TU_ZT-kanalizace"]
    suite.check("site: the sewer connection on the standard layer", len(sewer) == 1)
    suite.check("site: the plot boundary on the standard layer", layers_of(msp, "LWPOLYLINE").count("TU_terén") == 1)
    prints_through_librecad(suite, path)


if __name__ == "__main__":
    sys.exit(run_suite("toru-demo-", [test_demo, test_site]))
