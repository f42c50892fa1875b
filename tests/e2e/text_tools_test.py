#!/usr/bin/python3
"""End-to-end: the text and entity utilities and the survey point import in
`toru run`, on drawings made by ezdxf; the saved drawings are read with ezdxf.

Usage: text_tools_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import math
import sys

import ezdxf

from harness import audit_clean, close, run_suite


def angle(a):
    """Degrees in [0, 360), 360 read as 0."""
    a = a % 360.0
    return 0.0 if abs(a - 360.0) < 1e-9 else a


# -------------------------------------------------------------- drawings

def heights(msp, doc):
    msp.add_text("245,30", dxfattribs={"insert": (0, 0), "height": 2.5})
    msp.add_mtext("1 234,50", dxfattribs={"insert": (0, 20), "char_height": 2.5})


def wrong_code_page(msp, doc):
    msp.add_mtext("Dìlící pøíèka", dxfattribs={"insert": (0, 0), "char_height": 2.5})
    doc.blocks.new("POPIS").add_mtext("ZÁVÌS", dxfattribs={"insert": (0, 0), "char_height": 2.5})
    msp.add_text("Dìlící", dxfattribs={"insert": (0, 20), "height": 2.5})


def text_and_left_line(msp, doc):
    msp.add_text("ABC", dxfattribs={"insert": (0, 0), "height": 2.5, "rotation": 20})
    msp.add_line((100, 50), (0, 50))


def text_and_vertical_line(msp, doc):
    msp.add_text("ABC", dxfattribs={"insert": (0, 0), "height": 2.5, "rotation": 20})
    msp.add_line((50, 0), (50, 100))


def attribute_definition(msp, doc):
    doc.layers.add("POPISY")
    msp.add_attdef("CISLO", (5, 5), dxfattribs={"height": 3.0, "rotation": 30, "layer": "POPISY"})
    msp.add_line((50, 50), (60, 50))


def lifted(msp, doc):
    msp.add_line((0, 0, 3), (10, 0, 0))
    msp.add_circle((5, 5, -2), 1)
    doc.blocks.new("B").add_line((0, 0, 1), (1, 1, 1))
    msp.add_blockref("B", (20, 20, 4))


def lower_case(msp, doc):
    msp.add_text("dělící příčka", dxfattribs={"insert": (0, 0), "height": 2.5})


def formatted(msp, doc):
    msp.add_mtext("{\\C1;Red}\\Pline", dxfattribs={"insert": (0, 0), "char_height": 2.5})


def label_text(msp, doc):
    msp.add_text("popis", dxfattribs={"insert": (10, 10), "height": 2.5})


def curves(msp, doc):
    msp.add_line((0, 0), (10, 0))
    msp.add_lwpolyline([(0, 10), (10, 10), (10, 20)])


def pattern_and_targets(msp, doc):
    doc.layers.add("VZOR")
    doc.styles.add("UZKY", font="txt")
    msp.add_text("VZOR", dxfattribs={"insert": (0, 0), "height": 2.5, "layer": "VZOR", "color": 3,
                                     "style": "UZKY", "width": 0.8, "ltscale": 2.5})
    msp.add_text("CIL", dxfattribs={"insert": (0, 50), "height": 2.5, "width": 0.5})
    msp.add_line((50, 50), (100, 50))


def text_and_line(msp, doc):
    msp.add_text("T", dxfattribs={"insert": (0, 0), "height": 2.5})
    msp.add_line((50, 0), (60, 0))


def empty(msp, doc):
    pass


# --------------------------------------------------------------- checks

def texts(doc):
    return {t.dxf.text: t for t in doc.modelspace().query("TEXT")}


def mtexts(doc):
    return [m.text for m in doc.modelspace().query("MTEXT")]


def check_heights(doc, out):
    return [("TEXT cleaned to 245.30", "245.30" in texts(doc), str(list(texts(doc)))),
            ("MTEXT cleaned to 1.23450", mtexts(doc) == ["1.23450"], str(mtexts(doc))),
            ("summary counts both", "Úprava dokončena pro 2 objekt(ů)." in out, out)]


def check_nothing_selected(doc, out):
    return [("text unchanged", "245,30" in texts(doc), str(list(texts(doc)))),
            ("says nothing was selected", "Nebyl vybrán žádný objekt." in out, out)]


def check_code_page(doc, out):
    block = [e.text for e in doc.blocks.get("POPIS").query("MTEXT")]
    return [("model space repaired", mtexts(doc) == ["Dělící příčka"], str(mtexts(doc))),
            ("block definition repaired", block == ["ZÁVĚS"], str(block)),
            ("single-line text left", "Dìlící" in texts(doc), str(list(texts(doc)))),
            ("walk summary", "Změněno 2 entit, nešlo změnit 0 entit (celkem otevřeno 3 entit)" in out, out)]


def check_rotation(expected):
    def check(doc, out):
        got = angle(texts(doc)["ABC"].dxf.rotation)
        return [(f"text turned to {expected}°", abs(got - expected) < 1e-6, str(got))]
    return check


def check_attdef(doc, out):
    msp = doc.modelspace()
    text = texts(doc).get("CISLO")
    ok = (text is not None and close(text.dxf.insert, (5, 5, 0)) and text.dxf.height == 3.0
          and abs(text.dxf.rotation - 30) < 1e-9 and text.dxf.layer == "POPISY")
    return [("attribute definition gone", len(msp.query("ATTDEF")) == 0, ""),
            ("text of its tag with its look and place", ok, str(text.dxfattribs() if text else None)),
            ("other entities stay", len(msp.query("LINE")) == 1, "")]


def check_attdef_refused(doc, out):
    return [("asks again", "Musíte vybrat DEFINICI ATRIBUTU!!!: " in out, out),
            ("cancel is reported", "Chyba výběru atributu" in out, out)]


def check_flat(doc, out):
    msp = doc.modelspace()
    line, circle, ref = msp.query("LINE")[0], msp.query("CIRCLE")[0], msp.query("INSERT")[0]
    nested = doc.blocks.get("B").query("LINE")[0]
    return [("line flat", line.dxf.start.z == 0 and line.dxf.end.z == 0, str(line.dxf.start)),
            ("circle flat, X and Y kept", close(circle.dxf.center, (5, 5, 0)), str(circle.dxf.center)),
            ("block reference flat", close(ref.dxf.insert, (20, 20, 0)), str(ref.dxf.insert)),
            ("line inside the block flat", nested.dxf.start.z == 0, str(nested.dxf.start)),
            ("walk summary", "Změněno 4 entit, nešlo změnit 0 entit (celkem otevřeno 4 entit)" in out, out)]


def check_upper(doc, out):
    return [("upper case in Czech", "DĚLÍCÍ PŘÍČKA" in texts(doc), str(list(texts(doc))))]


def check_unformatted(doc, out):
    return [("codes and braces gone, line break kept", mtexts(doc) == ["Red\\Pline"], str(mtexts(doc)))]


def check_leader(doc, out):
    msp = doc.modelspace()
    leaders = msp.query("MULTILEADER")
    if len(leaders) != 1:
        return [("one multileader", False, str(list(msp)))]
    leader = leaders[0]
    style = doc.mleader_styles.get("TR_SIPKA")
    first = leader.context.leaders[0].lines[0].vertices[0]
    return [("the text is gone", "popis" not in texts(doc), str(list(texts(doc)))),
            ("its text", leader.context.mtext.default_content == "popis", leader.context.mtext.default_content),
            ("style TR_SIPKA", style is not None and leader.dxf.style_handle == style.dxf.handle, ""),
            ("arrow at the picked point", close(first, (0, 0, 0)), str(first))]


def check_reversed(doc, out):
    msp = doc.modelspace()
    line = msp.query("LINE")[0]
    poly = [tuple(p[:2]) for p in msp.query("LWPOLYLINE")[0].get_points()]
    return [("line reversed", close(line.dxf.start, (10, 0, 0)), str(line.dxf.start)),
            ("polyline reversed", poly == [(10, 20), (10, 10), (0, 10)], str(poly))]


def check_pattern(doc, out):
    target, line = texts(doc)["CIL"], doc.modelspace().query("LINE")[0]
    return [("layer, colour and linetype scale given",
             (target.dxf.layer, target.dxf.color, target.dxf.ltscale) == ("VZOR", 3, 2.5), str(target.dxfattribs())),
            ("text style and width factor given", (target.dxf.style, target.dxf.width) == ("UZKY", 0.8),
             str(target.dxfattribs())),
            ("line gets the layer", line.dxf.layer == "VZOR", line.dxf.layer),
            ("summary", "Změněno 2 entit" in out, out)]


def check_ed(doc, out):
    return [("a line is not what it checks",
             "Neznámá chyba - vrácený objekt není úsečka nebo text nebo mleader nebo blockref..." in out, out)]


GPS = ("\ufeff0;12;50,0875;14,4213;245,37\n"
       "1;13;50,0876;14,4214;245,1\n"
       "2;15;50,0877;14,4215;244,999\n")
JTSK = "\ufeff1;1041493,33;747963,65;300,5\n"


def check_gps(doc, out):
    msp = doc.modelspace()
    circles, labels = msp.query("CIRCLE"), msp.query("TEXT")
    got = [(c.dxf.color, c.dxf.radius, c.dxf.layer) for c in circles]
    names = [t.dxf.text for t in labels]
    first = circles[0].dxf.center if len(circles) else None
    # Prague: S-JTSK Y about 743 000 m, X about 1 043 000 m, drawn at (-Y, -X).
    where = first is not None and -745000 < first.x < -741000 and -1045000 < first.y < -1041000
    return [("three red, green and blue circles on layer 0", got == [(1, 0.5, "0"), (3, 0.5, "0"), (5, 0.5, "0")],
             str(got)),
            ("labels with letter, number and height", names == ["Š12 - 245.37 m", "V13 - 245.10 m", "P15 - 245.00 m"],
             str(names)),
            ("labels at the circles, height 0.5",
             all(close(t.dxf.insert, c.dxf.center) and t.dxf.height == 0.5 for t, c in zip(labels, circles)), ""),
            ("drawn at (-Y, -X) of S-JTSK", where, str(first))]


def check_jtsk(doc, out):
    circles = doc.modelspace().query("CIRCLE")
    labels = [t.dxf.text for t in doc.modelspace().query("TEXT")]
    return [("circle at (-Y, -X)", len(circles) == 1 and close(circles[0].dxf.center, (-747963.65, -1041493.33, 0),
                                                               1e-6), str([c.dxf.center for c in circles])),
            ("label", labels == ["1 - 300.50 m"], str(labels))]


def check_missing_file(doc, out):
    return [("nothing drawn", len(doc.modelspace()) == 0, str(list(doc.modelspace()))),
            ("says the file cannot be opened", "Nelze otevřít soubor" in out, out)]


# name, drawing, script lines, files to write, check
CASES = [
    ("CISTIVYSKY cleans heights", heights, ["CISTIVYSKY", "ALL", ""], {}, check_heights),
    ("CISTIVYSKY with nothing selected", heights, ["CISTIVYSKY", ""], {}, check_nothing_selected),
    ("kub repairs the code page", wrong_code_page, ["kub"], {}, check_code_page),
    ("ra along a line pointing left", text_and_left_line, ["ra", "1,1", "50,50"], {}, check_rotation(0.0)),
    ("rak across a vertical line", text_and_vertical_line, ["rak", "1,1", "50,50"], {}, check_rotation(0.0)),
    ("mat turns an attribute definition into a text", attribute_definition, ["mat", "ALL", ""], {}, check_attdef),
    ("mat refuses other entities", text_and_line, ["mat", "ALL", "", "^C"], {}, check_attdef_refused),
    ("jur flattens the drawing", lifted, ["jur"], {}, check_flat),
    ("tv upper-cases", lower_case, ["tv", "1,1"], {}, check_upper),
    ("mtcf removes formatting", formatted, ["mtcf", "ALL", ""], {}, check_unformatted),
    ("cmm turns a text into a multileader", label_text, ["cmm", "0,0", "11,11"], {}, check_leader),
    ("pro reverses curves", curves, ["pro", "ALL", ""], {}, check_reversed),
    ("ca copies a pattern's properties", pattern_and_targets, ["ca", "1,1", "1,51", "75,50", ""], {}, check_pattern),
    ("ed refuses a line", text_and_line, ["ed", "55,0"], {}, check_ed),
    ("nactiGPS draws coloured circles with labels", empty, ["nactiGPS", "body.csv"], {"body.csv": GPS}, check_gps),
    ("nactiJTSK draws the file's coordinates", empty, ["nactiJTSK", "jtsk.csv"], {"jtsk.csv": JTSK}, check_jtsk),
    ("nactiGPS with a missing file", empty, ["nactiGPS", "chybi.csv"], {}, check_missing_file),
]


def run_case(suite, toru, module, name, build, steps, files, check):
    stem = "".join(c if c.isalnum() else "_" for c in name)
    source, out = toru.path(stem + ".dxf"), toru.path(stem + "_out.dxf")
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4
    build(doc.modelspace(), doc)
    doc.saveas(source)
    for file_name, text in files.items():
        with open(toru.path(file_name), "w", encoding="utf-8") as f:
            f.write(text)
    script = toru.script(stem + ".scr", steps)
    result = toru.run([source, "-s", script, "-o", out], module=module)
    suite.check(f"{name}: run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return
    ok, report = audit_clean(out)
    suite.check(f"{name}: ezdxf audit finds nothing", ok, report)
    for label, passed, detail in check(ezdxf.readfile(out), result.stdout):
        suite.check(f"{name}: {label}", passed, detail)


def test_cases(suite, toru, module):
    for case in CASES:
        run_case(suite, toru, module, *case)


if __name__ == "__main__":
    sys.exit(run_suite("toru-text-tools-", [test_cases]))
