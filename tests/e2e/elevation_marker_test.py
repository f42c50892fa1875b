#!/usr/bin/python3
"""End-to-end: the elevation markers "kac" and "kace" in a drawing in millimetres
driven by `toru run` scripts, the saved drawing read with ezdxf: the marker block
copied from the installation, its texts, its evaluated geometry (leader, flips),
markers moved with MOVE and updated, and the bases of two named UCSs.

Usage: elevation_marker_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import sys

import ezdxf

from harness import audit_clean, close, run_suite

LAYER = "TU_kóty_výškové"


def run_script(suite, toru, module, name, lines):
    out = toru.path(name.replace(" ", "_") + ".dxf")
    script = toru.script(name.replace(" ", "_") + ".scr", lines)
    result = toru.run(["--units", "mm", "-s", script, "-o", out], module=module)
    suite.check(f"{name}: run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return None
    ok, report = audit_clean(out)
    suite.check(f"{name}: ezdxf audit finds nothing", ok, report)
    return ezdxf.readfile(out)


def effective_name(doc, insert):
    """The block name a CAD program shows: an anonymous block that shows a dynamic
    block names it in the XDATA AcDbBlockRepBTag of its block record."""
    block = doc.blocks.get(insert.dxf.name)
    record = block.block_record
    if record.has_xdata("AcDbBlockRepBTag"):
        handle = [value for code, value in record.get_xdata("AcDbBlockRepBTag") if code == 1005][0]
        return doc.entitydb[handle].dxf.name
    return insert.dxf.name


def markers(doc):
    return [i for i in doc.modelspace().query("INSERT") if effective_name(doc, i) == "tr_kacena"]


def text(insert, tag):
    attrib = insert.get_attrib(tag)
    return attrib.dxf.text if attrib is not None else None


def stored(doc, key):
    record = doc.rootdict.get("TORUTILS").get("DlgKacena_" + key)
    return [value for code, value in record.tags if code in (10, 40, 70, 90)] if record is not None else None


def test_heights(suite, toru, module):
    doc = run_script(suite, toru, module, "heights", ["kac", "0,1500", "0,0", "0,-1500", "^C"])
    if doc is None:
        return
    found = markers(doc)
    suite.check("three markers of tr_kacena", len(found) == 3, str([i.dxf.name for i in found]))
    if len(found) != 3:
        return
    suite.check("on the standard layer", all(i.dxf.layer == LAYER for i in found), str([i.dxf.layer for i in found]))
    got = [text(i, "VYSKA") for i in found]
    suite.check("heights +1.500, %%p0.000, -1.500", got == ["+1.500", "%%p0.000", "-1.500"], str(got))
    suite.check("placed at the points", all(close((i.dxf.insert.x, i.dxf.insert.y), (0, y))
                                            for i, y in zip(found, (1500, 0, -1500))),
                str([i.dxf.insert for i in found]))
    definition = doc.blocks.get("tr_kacena")
    suite.check("the definition has VYSKA and POPIS",
                definition is not None and {a.dxf.tag for a in definition.query("ATTDEF")} == {"VYSKA", "POPIS"})
    first = list(found[0].virtual_entities())
    apex = [p for e in first if e.dxftype() == "LWPOLYLINE" for p in e.get_points("xy")]
    suite.check("an upper marker's triangle stands above the point",
                apex and min(y for _, y in apex) >= 1500 - 1e-9 and max(y for _, y in apex) > 1500, str(apex))
    leaders = [e for e in first if e.dxftype() == "LINE" and abs(e.dxf.start.y - 1500) < 1e-9
               and abs(e.dxf.end.y - 1500) < 1e-9]
    suite.check("no leader without Odkaz", not leaders, str([(e.dxf.start, e.dxf.end) for e in leaders]))


def test_leader_left(suite, toru, module):
    doc = run_script(suite, toru, module, "lower marker with a leader to the left",
                     ["kac", "S", "O", "0,-1500", "-30,-1500", "^C"])
    if doc is None:
        return
    found = markers(doc)
    suite.check("one marker", len(found) == 1, str(len(found)))
    if len(found) != 1:
        return
    marker = found[0]
    suite.check("its height", text(marker, "VYSKA") == "-1.500", text(marker, "VYSKA"))
    parts = list(marker.virtual_entities())
    lines = [(e.dxf.start, e.dxf.end) for e in parts if e.dxftype() == "LINE"]
    leader = [l for l in lines if abs(l[0].y + 1500) < 1e-9 and abs(l[1].y + 1500) < 1e-9]
    suite.check("the leader runs from the point 30 to the left",
                len(leader) == 1 and close(sorted([leader[0][0].x, leader[0][1].x]), [-30, 0]), str(lines))
    triangle = [p for e in parts if e.dxftype() == "LWPOLYLINE" for p in e.get_points("xy")]
    top = max(triangle, key=lambda p: p[1]) if triangle else None
    suite.check("flipped: the triangle points up to the leader's end",
                top is not None and close(top, (-30, -1500)) and min(y for _, y in triangle) < -1500, str(triangle))
    base = [l for l in lines if l not in leader]
    height = marker.get_attrib("VYSKA")
    suite.check("the height stands above the flipped line",
                base and height is not None and height.dxf.align_point.y > base[0][0].y,
                f"{base} {height.dxf.align_point if height else None}")


def test_kace_after_move(suite, toru, module):
    doc = run_script(suite, toru, module, "kace after MOVE",
                     ["kac", "0,1500", "^C", "MOVE", "L", "", "0,0", "0,500", "kace", "ALL", ""])
    if doc is None:
        return
    found = markers(doc)
    suite.check("the moved marker", len(found) == 1 and close((found[0].dxf.insert.y,), (2000,)),
                str([i.dxf.insert for i in found]))
    if found:
        suite.check("its height follows", text(found[0], "VYSKA") == "+2.000", text(found[0], "VYSKA"))


def test_named_ucs(suite, toru, module):
    doc = run_script(suite, toru, module, "two named UCSs", [
        "UCS", "O", "0,1000", "UCS", "S", "A",
        "kac", "N", "set 104 2", "ok", "0,500", "^C",
        "UCS", "W", "UCS", "O", "0,-1000", "UCS", "S", "B",
        "kac", "0,500", "^C",
        "UCS", "R", "A",
        "kac", "0,0", "^C",
    ])
    if doc is None:
        return
    found = markers(doc)
    got = [(round(i.dxf.insert.y, 6), text(i, "VYSKA")) for i in found]
    want = [(1500, "+2.500"), (-500, "+0.500"), (1000, "+2.000")]
    suite.check("each UCS measures from its own base", got == want, f"got {got}\nwant {want}")
    suite.check("A keeps 2 m as 2000 drawing units", stored(doc, "AVYSKA") == [2000.0], str(stored(doc, "AVYSKA")))
    suite.check("B keeps its own base", stored(doc, "BVYSKA") == [0.0], str(stored(doc, "BVYSKA")))


if __name__ == "__main__":
    sys.exit(run_suite("toru-kac-", [test_heights, test_leader_left, test_kace_after_move, test_named_ucs]))
