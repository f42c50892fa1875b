#!/usr/bin/python3
"""End-to-end: `toru run` sessions driven by scripts, the results read with ezdxf.

Usage: session_test.py TORU_BINARY TEST_MODULE

Scripts draw, change and save drawings with the host's own commands; ezdxf
reads what was written. The small test module (tests/module) shows the module
lifecycle, AutoLISP calls and the double-click filter. Ends with "N passed, N failed".
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import ezdxf

from harness import Suite, Toru, audit_clean, close


def entities(path, space="Model"):
    doc = ezdxf.readfile(path)
    layout = doc.modelspace() if space == "Model" else doc.layouts.get(space)
    return doc, list(layout)


def test_drawing_script(suite, toru):
    script = toru.script("draw.scr", [
        "; a small drawing",
        "LINE", "0,0", "100,0", "100,50", "",
        "CIRCLE", "50,25", "10",
        "-LAYER", "Make", "Potrubí", "Color", "1", "Potrubí", "",
        "_line", "0,100", "@20,0", "",
        "ERASE", "W -1,-1 101,51", "", "",
        "circle", "200,0", "D", "8",
        "MOVE", "L", "", "0,0", "10,10",
        "UCS", "Origin", "1000,1000",
        "LINE", "0,0", "5,0", "",
        "UCS", "Save", "Zaklad", "UCS", "World",
        "SAVE", "saved.dxf",
    ])
    result = toru.run(["-s", script, "-o", "out.dxf"])
    suite.check("a drawing script ends with status 0", result.returncode == 0, result.stdout + result.stderr)
    for name in ("saved.dxf", "out.dxf"):
        ok, detail = audit_clean(toru.path(name))
        suite.check(f"{name} passes ezdxf's audit", ok, detail)
    doc, found = entities(toru.path("out.dxf"))
    kinds = sorted(e.dxftype() for e in found)
    suite.check("ERASE removed what the window held", kinds == ["CIRCLE", "LINE", "LINE"], str(kinds))
    lines = [e for e in found if e.dxftype() == "LINE"]
    layered = [e for e in lines if e.dxf.layer == "Potrubí"]
    suite.check("-LAYER Make made the layer current for new lines",
                len(layered) == 2 and doc.layers.get("Potrubí").color == 1,
                str([(e.dxf.layer, e.dxf.start) for e in lines]))
    relative = [e for e in lines if close(e.dxf.start, (0, 100, 0))]
    suite.check("@dx,dy is relative to the last point",
                len(relative) == 1 and close(relative[0].dxf.end, (20, 100, 0)), str([e.dxf.end for e in lines]))
    circle = [e for e in found if e.dxftype() == "CIRCLE"][0]
    suite.check("MOVE L moved the last circle by the two points",
                close(circle.dxf.center, (210, 10, 0)) and circle.dxf.radius == 4.0,
                f"{circle.dxf.center} r={circle.dxf.radius}")
    in_ucs = [e for e in lines if close(e.dxf.start, (1000, 1000, 0))]
    suite.check("points are typed in the current UCS",
                len(in_ucs) == 1 and close(in_ucs[0].dxf.end, (1005, 1000, 0)), str([e.dxf.start for e in lines]))
    ucs = doc.ucs.get("Zaklad") if doc.ucs.has_entry("Zaklad") else None
    suite.check("UCS Save keeps a named UCS record, World goes back",
                ucs is not None and close(ucs.dxf.origin, (1000, 1000, 0)) and
                close(doc.header["$UCSORG"], (0, 0, 0)), str(doc.header.get("$UCSORG")))
    saved = entities(toru.path("saved.dxf"))[1]
    suite.check("SAVE wrote the drawing as it was then", len(saved) == len(found), str(len(saved)))
    suite.check("the transcript echoes lines after their prompts",
                "Specify first point: 0,0\n" in result.stdout and "Command: ; a small drawing" not in result.stdout,
                result.stdout[:400])


def test_inline_and_standard_input(suite, toru):
    script = toru.script("part.scr", ["LINE", "0,0"])
    result = toru.run(["-c", "CIRCLE", "-c", "0,0", "-c", "5", "-s", script, "-c", "9,9", "-c", "", "-o", "inline.dxf"])
    _, found = entities(toru.path("inline.dxf"))
    kinds = sorted(e.dxftype() for e in found)
    line = [e for e in found if e.dxftype() == "LINE"]
    suite.check("-c lines and -s files are read in the order given",
                result.returncode == 0 and kinds == ["CIRCLE", "LINE"] and close(line[0].dxf.end, (9, 9, 0)),
                result.stdout + result.stderr)
    result = toru.run(["-s", "-", "-o", "stdin.dxf", "--units", "m"], stdin="CIRCLE\n1,1\n0.5\n")
    doc, found = entities(toru.path("stdin.dxf"))
    suite.check("-s - reads the script from standard input; --units sets INSUNITS",
                result.returncode == 0 and len(found) == 1 and doc.header["$INSUNITS"] == 6,
                result.stdout + result.stderr)


def test_unknown_and_cancel(suite, toru):
    result = toru.run(["-c", "NOSUCHCOMMAND", "-c", "LINE", "-c", "0,0", "-c", "10,0", "-c", "20,0",
                       "-o", "cancel.dxf"])
    suite.check("an unknown command is reported and the script goes on",
                result.returncode == 0 and 'Unknown command "NOSUCHCOMMAND"' in result.stdout, result.stdout)
    _, found = entities(toru.path("cancel.dxf"))
    suite.check("the end of the script cancels the waiting prompt, keeping what was drawn",
                "Specify next point or [Close/Undo]: *Cancel*" in result.stdout and len(found) == 2, result.stdout)


def test_texts_arcs_polylines(suite, toru):
    frame = ezdxf.new("R2018")
    frame.header["$INSUNITS"] = 4
    msp = frame.modelspace()
    msp.add_lwpolyline([(0, 0), (210, 0), (210, 297), (0, 297)], close=True)
    msp.add_attdef("CISLO", (5, 5), dxfattribs={"height": 3.5, "prompt": "Číslo výkresu"})
    frame.saveas(toru.path("frame.dxf"))
    result = toru.run(["-o", "shapes.dxf", "-s", toru.script("shapes.scr", [
        "ARC", "10,0", "0,10", "-10,0",
        "ARC", "C", "0,0", "0,-5", "5,0",
        "PLINE", "0,0", "W", "1", "", "10,0", "A", "10,10", "L", "0,10", "C",
        "TEXT", "5,5", "2.5", "90", "Kóta +0,000",
        "MTEXT", "0,50", "40,30", "první řádek", "druhý", "",
        "-INSERT", "TORU_RAMECEK_A4=frame.dxf", "500,0", "1", "", "0", "A-01",
        "-INSERT", "TORU_RAMECEK_A4", "800,0", "2", "", "90", "",
    ])])
    suite.check("the shapes script ends with status 0", result.returncode == 0, result.stdout + result.stderr)
    ok, detail = audit_clean(toru.path("shapes.dxf"))
    suite.check("shapes.dxf passes ezdxf's audit", ok, detail)
    doc, found = entities(toru.path("shapes.dxf"))
    arcs = [e for e in found if e.dxftype() == "ARC"]
    three = [a for a in arcs if abs(a.dxf.radius - 10) < 1e-9]
    suite.check("ARC through three points runs counter-clockwise from the start",
                len(three) == 1 and abs(three[0].dxf.start_angle - 0) < 1e-9 and abs(three[0].dxf.end_angle - 180) < 1e-9,
                str([(a.dxf.radius, a.dxf.start_angle, a.dxf.end_angle) for a in arcs]))
    centred = [a for a in arcs if abs(a.dxf.radius - 5) < 1e-9]
    suite.check("ARC by centre, start and end",
                len(centred) == 1 and abs(centred[0].dxf.start_angle - 270) < 1e-9 and abs(centred[0].dxf.end_angle) < 1e-9,
                str([(a.dxf.start_angle, a.dxf.end_angle) for a in centred]))
    polyline = [e for e in found if e.dxftype() == "LWPOLYLINE"]
    points = polyline[0].get_points("xyseb") if polyline else []
    suite.check("PLINE with width, a tangent arc and Close",
                len(polyline) == 1 and polyline[0].closed and len(points) == 4 and abs(points[1][4] - 1.0) < 1e-9
                and points[0][2] == 1.0, str(points))
    text = [e for e in found if e.dxftype() == "TEXT"]
    suite.check("TEXT with height, rotation and Czech letters",
                len(text) == 1 and text[0].dxf.text == "Kóta +0,000" and text[0].dxf.height == 2.5
                and abs(text[0].dxf.rotation - 90) < 1e-9, str([(t.dxf.text, t.dxf.rotation) for t in text]))
    mtext = [e for e in found if e.dxftype() == "MTEXT"]
    suite.check("MTEXT joins its lines and sits in the box",
                len(mtext) == 1 and mtext[0].text == "první řádek\\Pdruhý" and close(mtext[0].dxf.insert, (0, 50, 0))
                and abs(mtext[0].dxf.width - 40) < 1e-9, str([(m.text, m.dxf.insert) for m in mtext]))
    inserts = [e for e in found if e.dxftype() == "INSERT"]
    values = sorted(tuple((a.dxf.tag, a.dxf.text) for a in i.attribs) for i in inserts)
    suite.check("-INSERT from a drawing file with attribute values (Enter takes the default)",
                len(inserts) == 2 and "TORU_RAMECEK_A4" in doc.blocks and values == [(("CISLO", ""),), (("CISLO", "A-01"),)],
                str(values) + result.stdout[-600:])
    scaled = [i for i in inserts if close(i.dxf.insert, (800, 0, 0))]
    attrib = list(scaled[0].attribs)[0] if scaled else None
    suite.check("attributes follow the reference's scale and rotation",
                attrib is not None and abs(attrib.dxf.height - 7.0) < 1e-9 and close(attrib.dxf.insert, (790, 10, 0)),
                str(attrib.dxf.insert if attrib else None))


def test_xref_docs_and_paper_space(suite, toru):
    other = ezdxf.new("R2018")
    other.modelspace().add_circle((0, 0), 3)
    other.saveas(toru.path("other.dxf"))
    result = toru.run(["-o", "main.dxf", "-s", toru.script("docs.scr", [
        "-XREF", "Attach", "other.dxf", "0,0", "1", "", "0",
        "CTAB", "Layout1",
        "LINE", "0,0", "297,210", "",
        "SETVAR", "TILEMODE", "1",
        "OPEN", "other.dxf",
        "CIRCLE", "10,10", "1",
        "SAVE", "other_changed.dxf",
        "DOCS", "1",
        "DOCS", "",
        "DWGNAME",
    ])])
    suite.check("the documents script ends with status 0", result.returncode == 0, result.stdout + result.stderr)
    doc, found = entities(toru.path("main.dxf"))
    block = doc.blocks.get("other") if "other" in doc.blocks else None
    suite.check("-XREF Attach makes an external reference block with its path",
                block is not None and block.block.dxf.flags & 4 and block.block.dxf.xref_path == "other.dxf"
                and [e.dxftype() for e in found] == ["INSERT"], str(found))
    paper = list(doc.layouts.get("Layout1"))
    suite.check("CTAB Layout1 draws into the layout's paper space",
                [e.dxftype() for e in paper] == ["LINE"], str(paper))
    _, changed = entities(toru.path("other_changed.dxf"))
    suite.check("OPEN makes the opened drawing current; SAVE writes it",
                sorted(e.dxf.radius for e in changed) == [1.0, 3.0], str(changed))
    suite.check("DOCS lists the drawings and switches by number",
                "1  Drawing1.dxf" in result.stdout and "other_changed.dxf  (current)" in result.stdout
                and "Drawing1.dxf  (current)" in result.stdout.split("DOCS")[-1], result.stdout[-800:])


def test_several_drawings(suite, toru, module):
    inputs = []
    for name, radius in (("a.dxf", 1), ("b.dxf", 2)):
        doc = ezdxf.new("R2018")
        doc.modelspace().add_circle((0, 0), radius)
        doc.saveas(toru.path(name))
        inputs.append(name)
    out_dir = toru.path("converted")
    result = toru.run([*inputs, "-c", "LINE", "-c", "0,0", "-c", "5,5", "-c", "", "-c", "(test_sum 2 3)",
                       "--out-dir", out_dir], module=module)
    suite.check("several drawings with --out-dir end with status 0", result.returncode == 0, result.stdout + result.stderr)
    for name, radius in (("a.dxf", 1), ("b.dxf", 2)):
        path = os.path.join(out_dir, name)
        ok = os.path.exists(path)
        found = entities(path)[1] if ok else []
        kinds = sorted(e.dxftype() for e in found)
        circle = [e for e in found if e.dxftype() == "CIRCLE"]
        suite.check(f"{name} was written under its name with the script run on it from its first line",
                    kinds == ["CIRCLE", "LINE"] and circle[0].dxf.radius == radius, str(kinds))
    messages = [line.split("message ")[1] for line in result.stdout.splitlines() if "[test module] message" in line]
    suite.check("the module is loaded once; each drawing gets load-drawing and unload-drawing",
                messages == ["1", "3 (a.dxf)", "4 (a.dxf)", "3 (b.dxf)", "4 (b.dxf)", "2"], str(messages))
    suite.check("AutoLISP calls reach the module in each drawing",
                result.stdout.count("(test_sum 2 3)\n5\n") == 2, result.stdout)


def test_module_from_program_folder(suite, toru, module):
    folder = toru.path("program")
    os.makedirs(folder, exist_ok=True)
    binary = os.path.join(folder, "toru")
    shutil.copy2(toru.binary, binary)
    shutil.copy2(module, os.path.join(folder, "TorUtility_Bcs_2022_x64.brx"))
    env = dict(toru.env)
    del env["TORU_MODULE"]
    frame = ezdxf.new("R2018")
    frame.blocks.new("X_TORU_RAMECEK_2").add_line((0, 0), (100, 0))
    frame.blocks.new("OTHER").add_line((0, 0), (100, 0))
    frame.modelspace().add_blockref("X_TORU_RAMECEK_2", (0, 0))
    frame.modelspace().add_blockref("OTHER", (0, 50))
    frame.saveas(toru.path("frames.dxf"))
    result = subprocess.run([binary, "run", "frames.dxf", "-c", "dblclick 50,0", "-c", "dblclick 50,50",
                             "-c", "pickfirst ALL", "-c", "ahoj", "-c", "ARX", "-c", "Unload", "-c",
                             "TorUtility_Bcs_2022_x64", "-c", "ahoj"],
                            capture_output=True, text=True, cwd=toru.folder, env=env, timeout=120)
    out = result.stdout
    suite.check("the module beside the program is loaded at start",
                "[test module] message 1" in out and "[test module] message 3" in out, out)
    suite.check("a double-click on a frame block reaches the module's filter; elsewhere nothing happens",
                out.count("frame double-clicked: X_TORU_RAMECEK_2") == 1, out)
    suite.check("a command with the pick-first flag gets the objects picked before it",
                "HELLO test: 2 picked first" in out, out)
    suite.check("ARX Unload removes the module's commands",
                "[test module] message 2" in out and out.rstrip().endswith('Unknown command "AHOJ".  Press F1 for help.\nCommand:'),
                out[-300:])


def test_shell(suite, toru):
    result = subprocess.run([toru.binary, "shell"], input="LINE\n0,0\n5,5\n\n\n1,1\n2,2\n\nQUIT\nCIRCLE\n",
                            capture_output=True, text=True, cwd=toru.folder, env=toru.env, timeout=60)
    suite.check("toru shell: Enter at the command prompt repeats the command, QUIT ends",
                result.returncode == 0 and result.stdout.count("Specify first point:") == 2
                and "CIRCLE" not in result.stdout, result.stdout + result.stderr)
    result = subprocess.run([toru.binary, "shell", "missing.dxf"], input="", capture_output=True, text=True,
                            cwd=toru.folder, env=toru.env, timeout=60)
    suite.check("toru shell with a drawing that cannot be read is status 1", result.returncode == 1, result.stderr)


def test_exit_statuses(suite, toru):
    cases = [
        ("a missing input drawing is status 1", ["missing.dxf"], 1),
        ("a missing script is status 1", ["-s", "missing.scr"], 1),
        ("an output that cannot be written is status 1", ["-o", "/nonexistent/folder/x.dxf"], 1),
        ("an unknown option is status 2", ["--frobnicate"], 2),
        ("two drawings without --out-dir is status 2", ["a.dxf", "b.dxf"], 2),
        ("-o together with --out-dir is status 2", ["a.dxf", "-o", "x.dxf", "--out-dir", "d"], 2),
        ("--units with another unit is status 2", ["--units", "km"], 2),
        ("an option without its value is status 2", ["-c"], 2),
    ]
    for name, args, expected in cases:
        result = toru.run(args)
        suite.check(name, result.returncode == expected and result.stderr.strip() != "",
                    f"status {result.returncode}\n{result.stderr}")
    broken = toru.path("broken.dxf")
    with open(broken, "w") as f:
        f.write("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot a number\n")
    result = toru.run([broken, "-c", "LINE"])
    suite.check("a drawing that cannot be read is status 1 and runs no script",
                result.returncode == 1 and "Command:" not in result.stdout, result.stdout + result.stderr)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    module = os.path.abspath(sys.argv[2])
    suite = Suite()
    with tempfile.TemporaryDirectory() as folder:
        toru = Toru(binary, folder)
        test_drawing_script(suite, toru)
        test_inline_and_standard_input(suite, toru)
        test_unknown_and_cancel(suite, toru)
        test_texts_arcs_polylines(suite, toru)
        test_xref_docs_and_paper_space(suite, toru)
        test_several_drawings(suite, toru, module)
        test_module_from_program_folder(suite, toru, module)
        test_shell(suite, toru)
        test_exit_statuses(suite, toru)
    print(f"{suite.passed} passed, {suite.failed} failed")
    return 0 if suite.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
