#!/usr/bin/python3
"""End-to-end: drafting tools driven by `toru run` scripts on drawings made with
ezdxf, the saved drawings read back with ezdxf: the manhole depth "vvs", the
joining of collinear lines "sp", the repair of an attached external reference
"ss" (the referenced file rewritten and reloaded) and the entity information
dialog "li" on an entity nested in a block.

Usage: tools_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import sys

import ezdxf

from harness import audit_clean, close, run_suite


def new_drawing():
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4
    return doc


def run_script(suite, toru, module, name, lines, drawing=None):
    """Runs the script on the drawing (a new one when None); answers the saved
    drawing read with ezdxf (None when the run failed) and the transcript."""
    stem = name.replace(" ", "_")
    out = toru.path(stem + "_out.dxf")
    args = ["--units", "mm"]
    if drawing is not None:
        path = toru.path(stem + ".dxf")
        drawing.saveas(path)
        args = [path]
    script = toru.script(stem + ".scr", lines)
    result = toru.run([*args, "-s", script, "-o", out], module=module)
    suite.check(f"{name}: run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return None, result.stdout
    ok, report = audit_clean(out)
    suite.check(f"{name}: ezdxf audit finds nothing", ok, report)
    return ezdxf.readfile(out), result.stdout


def shows(suite, name, transcript, texts):
    for text in texts:
        suite.check(f"{name}: shows {text!r}", text in transcript, transcript)


def test_manhole_depth(suite, toru, module):
    doc = new_drawing()
    block = doc.blocks.new("SACHTA")
    block.add_circle((0, 0), 500)
    manhole = doc.modelspace().add_blockref("SACHTA", (0, 0))
    for tag, text in (("POKLOP", "245.30"), ("DNO", "242.10"), ("OZNS", "Š1")):
        manhole.add_attrib(tag, text, (0, 0))
    saved, transcript = run_script(suite, toru, module, "manhole depth", ["vvs", "500,0"], doc)
    if saved is None:
        return
    shows(suite, "manhole depth", transcript, ["\nŠachta Š1 - hloubka: 3.20 m  (Poklop: 245.30, Dno: 242.10)"])
    inserts = saved.modelspace().query("INSERT")
    suite.check("manhole depth: the drawing is left as it was",
                len(inserts) == 1 and inserts[0].get_attrib_text("DNO") == "242.10", str(list(inserts)))


def test_join_lines(suite, toru, module):
    doc = new_drawing()
    msp = doc.modelspace()
    msp.add_line((0, 0, 7), (100, 0, 7))
    msp.add_line((200, 0, 7), (300, 0, 7))
    msp.add_line((0, 100), (300, 130))
    saved, transcript = run_script(suite, toru, module, "join lines", ["sp", "C -10,-10 310,10", ""], doc)
    if saved is None:
        return
    shows(suite, "join lines", transcript, ["\nVybráno 2 úseček", "\nVymazáno 1 objektů"])
    lines = [(tuple(e.dxf.start), tuple(e.dxf.end)) for e in saved.modelspace().query("LINE")]
    suite.check("join lines: one line 0-300 at Z 0 and the other one kept",
                len(lines) == 2 and close(lines[0][0], (0, 0, 0)) and close(lines[0][1], (300, 0, 0))
                and close(lines[1][0], (0, 100, 0)) and close(lines[1][1], (300, 130, 0)), str(lines))


def test_slope(suite, toru, module):
    doc = new_drawing()
    block = doc.blocks.new("SACHTA")
    block.add_circle((0, 0), 500)
    for x, bottom in ((0, "242.50"), (10000, "242.40")):
        doc.modelspace().add_blockref("SACHTA", (x, 0)).add_attrib("DNO", bottom, (x, 0))
    _, transcript = run_script(suite, toru, module, "slope", ["vvvv", "500,0", "10500,0", ""], doc)
    shows(suite, "slope", transcript,
          ["\nPočátek 242.50 [m], konec 242.40 [m], vzdálenost 10.000 [m], spád [‰] 10.00"])


def scaled_lines():
    """A red line with linetype scale 4 in model space, in a layout and in a block; LTSCALE 7."""
    doc = new_drawing()
    doc.header["$LTSCALE"] = 7.0
    block = doc.blocks.new("DETAIL")
    for layout in (doc.modelspace(), doc.layouts.get("Layout1"), block):
        layout.add_line((0, 0), (10, 0), dxfattribs={"ltscale": 4.0, "color": 1, "lineweight": 50})
    return doc


def line_scales(doc):
    layouts = (doc.modelspace(), doc.layouts.get("Layout1"), doc.blocks.get("DETAIL"))
    return [(e.dxf.ltscale, e.dxf.color, e.dxf.lineweight) for layout in layouts for e in layout.query("LINE")]


def test_linetype_scales(suite, toru, module):
    saved, transcript = run_script(suite, toru, module, "lt1", ["lt1"], scaled_lines())
    if saved is not None:
        shows(suite, "lt1", transcript, ["\nNastavuji LTScale na 1, MSLTScale na 1",
                                         "\nZměněno 3 entit, nešlo změnit 0 entit (celkem otevřeno 3 entit)"])
        # Default switches: colour and lineweight by layer as well.
        suite.check("lt1: every line at scale 1, colour and lineweight by layer",
                    line_scales(saved) == [(1.0, 256, -1)] * 3 and saved.header["$LTSCALE"] == 1.0,
                    str(line_scales(saved)))
    saved, transcript = run_script(suite, toru, module, "ssa", ["ssa", "0.5"], scaled_lines())
    if saved is not None:
        shows(suite, "ssa", transcript, ["\nZměněno 3 entit"])
        suite.check("ssa: every line's scale times the factor, LTSCALE kept",
                    [scale for scale, _, _ in line_scales(saved)] == [2.0] * 3 and saved.header["$LTSCALE"] == 7.0,
                    str(line_scales(saved)))


def test_xref_repair(suite, toru, module):
    ref = new_drawing()
    ref.header["$LTSCALE"] = 10.0  # MSLTSCALE is on (missing) and the scale 1:1
    ref.layers.add("ZDI", color=1, lineweight=50)
    msp = ref.modelspace()
    msp.add_line((0, 0), (1000, 0), dxfattribs={"ltscale": 1.0})
    msp.add_line((0, 500), (1000, 500), dxfattribs={"layer": "ZDI", "ltscale": 3.0, "color": 5})
    ref_path = toru.path("podklad.dxf")
    ref.saveas(ref_path)
    # Attached at (100,50) with scale 2 in a new drawing at 1:1: f = 2 x 10 x 1.
    saved, transcript = run_script(suite, toru, module, "xref repair", [
        "-XREF", "Attach", "podklad.dxf", "100,50", "2", "", "",
        "ss", "1100,1050", "Ano"])
    if saved is None:
        return
    shows(suite, "xref repair", transcript, ["Reference není umístěna v 0,0 nebo rotace není 0, opravit ?",
                                             "\nBylo změněno 3 hladin a 2 entit v referenci"])
    ok, report = audit_clean(ref_path)
    suite.check("xref repair: the rewritten reference passes the ezdxf audit", ok, report)
    rewritten = ezdxf.readfile(ref_path)
    scales = [e.dxf.ltscale for e in rewritten.modelspace().query("LINE")]
    suite.check("xref repair: linetype scales times 20", close(scales, [20.0, 60.0]) and len(scales) == 2,
                str(scales))
    suite.check("xref repair: its LTSCALE is 1", rewritten.header["$LTSCALE"] == 1.0,
                str(rewritten.header["$LTSCALE"]))
    layers = {layer.dxf.name: (layer.dxf.color, layer.dxf.lineweight) for layer in rewritten.layers}
    suite.check("xref repair: its layers grey with the default lineweight",
                all(value == (8, -3) for value in layers.values()) and "ZDI" in layers, str(layers))
    reference = saved.modelspace().query("INSERT")
    suite.check("xref repair: the reference at the origin on the standard layer",
                len(reference) == 1 and close(reference[0].dxf.insert, (0, 0, 0))
                and reference[0].dxf.layer == "TU_XRefs", str([(r.dxf.insert, r.dxf.layer) for r in reference]))
    suite.check("xref repair: MSLTSCALE on in the host", saved.header["$MSLTSCALE"] == 1,
                str(saved.header["$MSLTSCALE"]))
    dependent = saved.layers.get("podklad|ZDI") if saved.layers.has_entry("podklad|ZDI") else None
    suite.check("xref repair: the reference's layers in the host reloaded grey",
                dependent is not None and dependent.dxf.color == 8,
                str(dependent.dxf.color) if dependent is not None else "no layer podklad|ZDI")


def test_entity_in_block(suite, toru, module):
    doc = new_drawing()
    doc.layers.add("BLOKY", color=5)
    block = doc.blocks.new("ARMATURA")
    block.add_line((0, 0), (100, 0), dxfattribs={"color": 0, "lineweight": 50})
    doc.modelspace().add_blockref("ARMATURA", (1000, 0), dxfattribs={"layer": "BLOKY", "color": 1})
    saved, transcript = run_script(suite, toru, module, "entity info", ["li", "1050,0", "show", "ok"], doc)
    if saved is None:
        return
    shows(suite, "entity info", transcript, [
        "Dialog 122 \"Informace o vybrané entitě\"",
        "156 edit \"Typ entity:\" = \"AcDbLine\"",
        "166 edit \"Hladina:\" = \"0\"",
        "167 edit \"Barva:\" = \"ByBlock\" RGB(255,0,0) read-only",
        "163 edit \"Tloušťka:\" = \"0.5\"",
        "168 edit \"Barva:\" = \"White\" RGB(255,255,255) read-only",
        "165 edit \"Tloušťka:\" = \"Výchozí\"",
        "170 static \"Blok / XRef:\" = - | enabled, visible",
        "177 edit \"Název:\" = \"ARMATURA\"",
        "176 edit \"Hladina:\" = \"BLOKY\"",
        "175 edit \"Barva bloku:\" = \"Red\" RGB(255,0,0) read-only",
        "178 edit \"Barva hladiny:\" = \"Blue\" RGB(0,0,255) read-only",
    ])
    inserts = saved.modelspace().query("INSERT")
    suite.check("entity info: the drawing is left as it was",
                len(inserts) == 1 and inserts[0].dxf.color == 1, str(list(inserts)))


if __name__ == "__main__":
    sys.exit(run_suite("toru-tools-", [test_manhole_depth, test_slope, test_join_lines, test_linetype_scales,
                                       test_xref_repair, test_entity_in_block]))
