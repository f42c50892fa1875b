#!/usr/bin/python3
"""End-to-end: `toru render` on real drawings.

Usage: render_test.py TORU_BINARY MODULE

The demo script of examples/ draws a drawing with the module's commands; its
picture and the pictures of the example drawings parse as SVG (python's XML
parser) and hold drawn elements in the drawing's colours; wrong usage exits 2,
an unreadable drawing or an unknown layout exits 1.
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

from harness import run_suite

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
SVG = "{http://www.w3.org/2000/svg}"
DRAWN = {"line", "polyline", "path", "circle", "ellipse", "text"}


def drawn_elements(path):
    root = ET.parse(path).getroot()
    return [e for e in root.iter() if e.tag.startswith(SVG) and e.tag[len(SVG):] in DRAWN]


def render(toru, source, target, *options):
    return toru.run_tool(["render", source, "-o", target, *options])


def test_demo_drawing(suite, toru, module):
    drawing = toru.path("demo.dxf")
    env = dict(toru.env, TORU_MODULE=module)
    made = subprocess.run([toru.binary, "run", "--units", "mm", "-s", "demo.scr", "-o", drawing],
                          capture_output=True, text=True, cwd=EXAMPLES, env=env, timeout=300)
    suite.check("the demo script runs", made.returncode == 0 and os.path.exists(drawing), made.stdout[-2000:] + made.stderr)
    if made.returncode != 0:
        return
    picture = toru.path("demo.svg")
    result = render(toru, drawing, picture, "--width", "1200")
    suite.check("render exits 0", result.returncode == 0, result.stderr)
    elements = drawn_elements(picture)
    strokes = {e.get("stroke") for e in elements} | {e.get("fill") for e in elements if e.tag == SVG + "text"}
    suite.check("the demo picture holds drawn elements", len(elements) > 20, str(len(elements)))
    suite.check("the picture is 1200 pixels wide", ET.parse(picture).getroot().get("width") == "1200")
    # Cold water, hot water and circulation have layer colours of their own; no white on white paper.
    suite.check("several colours and no white", len(strokes - {None, "none"}) >= 3 and "#ffffff" not in strokes,
                str(strokes))
    suite.check("texts are drawn", any(e.tag == SVG + "text" and (e.text or "").strip() for e in elements))


def test_example_drawings(suite, toru, module):
    for name in sorted(os.listdir(EXAMPLES)):
        if not name.endswith(".dxf"):
            continue
        picture = toru.path(name + ".svg")
        result = render(toru, os.path.join(EXAMPLES, name), picture)
        ok = result.returncode == 0 and len(drawn_elements(picture)) > 0
        suite.check(f"{name} renders to a picture with elements", ok, result.stderr)


def test_errors(suite, toru, module):
    source = os.path.join(EXAMPLES, "potrubi.dxf")
    cases = [
        ("no output", [source], 2),
        ("unknown option", [source, "-o", toru.path("x.svg"), "--colour"], 2),
        ("width out of range", [source, "-o", toru.path("x.svg"), "--width", "0"], 2),
        ("missing drawing", [toru.path("missing.dxf"), "-o", toru.path("x.svg")], 1),
        ("unknown layout", [source, "-o", toru.path("x.svg"), "--layout", "No such"], 1),
    ]
    for name, args, status in cases:
        result = toru.run_tool(["render", *args])
        suite.check(f"{name} exits {status}", result.returncode == status, result.stderr)


if __name__ == "__main__":
    sys.exit(run_suite("toru-render-", [test_demo_drawing, test_example_drawings, test_errors]))
