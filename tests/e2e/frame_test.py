#!/usr/bin/python3
"""End-to-end: drawing frames. "ram" in a new millimetre drawing draws an A3 frame
block with its folding marks, inner outline, description and parameter record; a
double-click on a saved frame opens the frame dialog pre-filled and OK rebuilds the
frame in place. The saved drawings are read with ezdxf.

Usage: frame_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import os
import sys

import ezdxf

from harness import audit_clean, close, run_suite

LAYER = "TU_rámeček"


def run_script(suite, toru, module, name, lines, source=None):
    out = toru.path(name.replace(" ", "_") + ".dxf")
    script = toru.script(name.replace(" ", "_") + ".scr", lines)
    args = ([source] if source else ["--units", "mm"]) + ["-s", script, "-o", out]
    result = toru.run(args, module=module)
    suite.check(f"{name}: run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return None, result.stdout
    ok, report = audit_clean(out)
    suite.check(f"{name}: ezdxf audit finds nothing", ok, report)
    return ezdxf.readfile(out), result.stdout


def frames(doc):
    return [i for i in doc.modelspace().query("INSERT") if "TORU_RAMECEK" in i.dxf.name]


def attdef(block, tag):
    found = [e for e in block.query("ATTDEF") if e.dxf.tag == tag]
    return found[0] if found else None


def outline_points(polyline):
    return [(round(v.dxf.location.x, 6), round(v.dxf.location.y, 6)) for v in polyline.vertices]


def test_a3_frame(suite, toru, module):
    doc, out = run_script(suite, toru, module, "a3 frame", ["ram", "", "ok"])
    if doc is None:
        return
    found = frames(doc)
    suite.check("one frame reference", len(found) == 1, str([i.dxf.name for i in found]))
    if len(found) != 1:
        return
    frame = found[0]
    suite.check("block TORU_RAMECEK_0 at the origin on the frame layer, scale 1",
                frame.dxf.name == "TORU_RAMECEK_0" and close(frame.dxf.insert, (0, 0, 0))
                and frame.dxf.layer == LAYER and frame.dxf.xscale == 1,
                f"{frame.dxf.name} {frame.dxf.insert} {frame.dxf.layer} {frame.dxf.xscale}")
    block = doc.blocks.get(frame.dxf.name)
    polylines = list(block.query("POLYLINE"))
    suite.check("outer and inner outline, both closed", len(polylines) == 2 and all(p.is_closed for p in polylines),
                str(len(polylines)))
    if len(polylines) != 2:
        return
    want = [(0, 0), (-210, 0), (-210, 12), (-210, 0), (-420, 0), (-420, 297),
            (-420, 297), (-420, 285), (-420, 297), (-210, 297), (-210, 285), (-210, 297),
            (0, 297), (0, 297), (-12, 297), (0, 297)]
    got = outline_points(polylines[0])
    suite.check("outer outline 420 x 297 with its folding marks", got == want, f"got {got}\nwant {want}")
    got = outline_points(polylines[1])
    suite.check("inner outline 6 mm inside", got == [(-6, 6), (-6, 291), (-414, 291), (-414, 6)], str(got))
    description = attdef(block, "POP_RAM")
    suite.check("description 420 x 297 - 2 A4, visible, right-aligned at (-5, 1.5)",
                description is not None and description.dxf.text == "420 x 297 - 2 A4"
                and not description.is_invisible and description.is_const and description.dxf.halign == 2
                and close(description.dxf.align_point, (-5, 1.5, 0)) and description.dxf.style == "TR_TXT_MALY",
                str(description.dxf.all_existing_dxf_attribs()) if description is not None else "missing")
    record = attdef(block, "PARAM_RAM")
    suite.check("parameter record of 420, 297, 12, 6, description, double",
                record is not None and record.dxf.text == "00D40099000C000611" and record.is_invisible
                and record.is_const, record.dxf.text if record is not None else "missing")
    suite.check("the frame layer exists", LAYER in doc.layers, str([layer.dxf.name for layer in doc.layers]))


def test_double_click_edit(suite, toru, module):
    first, _ = run_script(suite, toru, module, "frame to edit", ["ram", "300,200", "ok"])
    if first is None:
        return
    doc, out = run_script(suite, toru, module, "double-click",
                          ["dblclick 200,200", "show", "set 259 841", "set 111 594", "uncheck 226", "ok"],
                          source=toru.path("frame_to_edit.dxf"))
    if doc is None:
        return
    suite.check("the dialog opens pre-filled with the frame's size",
                '259 edit "Vodorovný rozměr [mm]" = "420"' in out and '111 edit "Svislý rozměr [mm]" = "297"' in out,
                out)
    suite.check("the non-plotting box is disabled for an edit",
                '227 check-box "Netisknout" = unchecked | disabled' in out, out)
    found = frames(doc)
    suite.check("one frame after the edit", len(found) == 1, str([i.dxf.name for i in found]))
    if len(found) != 1:
        return
    frame = found[0]
    suite.check("rebuilt at the same place and layer", close(frame.dxf.insert, (300, 200, 0)) and frame.dxf.layer == LAYER,
                f"{frame.dxf.insert} {frame.dxf.layer}")
    block = doc.blocks.get(frame.dxf.name)
    description = attdef(block, "POP_RAM")
    suite.check("description 841 x 594 - 8 A4", description is not None and description.dxf.text == "841 x 594 - 8 A4",
                description.dxf.text if description is not None else "missing")
    polylines = list(block.query("POLYLINE"))
    marks = sorted({x for x, y in outline_points(polylines[0]) if y == 12}) if polylines else []
    suite.check("single outline with marks every 210.25", len(polylines) == 1 and marks == [-630.75, -420.5, -210.25],
                f"{len(polylines)} {marks}")
    others = [b.name for b in doc.blocks if "TORU_RAMECEK" in b.name and b.name != frame.dxf.name]
    suite.check("the replaced definition is gone", not others, str(others))


def test_double_click_cancel(suite, toru, module):
    if not os.path.exists(toru.path("frame_to_edit.dxf")):
        suite.check("the frame to edit was saved", False)
        return
    doc, out = run_script(suite, toru, module, "double-click cancelled", ["dblclick 200,200", "cancel"],
                          source=toru.path("frame_to_edit.dxf"))
    if doc is None:
        return
    found = frames(doc)
    suite.check("cancel keeps the frame as it was",
                len(found) == 1 and found[0].dxf.name == "TORU_RAMECEK_0"
                and attdef(doc.blocks.get("TORU_RAMECEK_0"), "POP_RAM").dxf.text == "420 x 297 - 2 A4",
                str([i.dxf.name for i in found]))


if __name__ == "__main__":
    sys.exit(run_suite("toru-ram-", [test_a3_frame, test_double_click_edit, test_double_click_cancel]))
