#!/usr/bin/python3
"""Writes the example drawings and the sample survey file of examples/.

Usage: /usr/bin/python3 make_examples.py [FOLDER]   (default: the folder of this script)

Needs ezdxf (Debian's python3-ezdxf). The output is the same on every run, so the
files kept in the repository can be checked against a fresh run.
"""
import os
import sys

# ezdxf writes some objects in the order of a set: a fixed hash seed keeps it.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.execve(sys.executable, [sys.executable, *sys.argv], dict(os.environ, PYTHONHASHSEED="0"))

import ezdxf  # noqa: E402

# Fixed time stamps, GUIDs and ezdxf's own notes: the same files on every run.
ezdxf.options.write_fixed_meta_data_for_testing = True

# Old names of the older tools: layers, styles and linetypes that "preved" converts.
OLD_LINETYPES = [("VODA_SV", [2.0, 1.0, -1.0]), ("ZTI-TUV", [2.0, 1.0, -1.0]), ("PLYNOVOD", [2.0, 1.0, -1.0])]
OLD_LAYERS = [("zti-VODA-SV", "VODA_SV"), ("zti-VODA-TUV", "ZTI-TUV"), ("zti-KAN-V-PODL", "Continuous"),
              ("zti-PLYN", "PLYNOVOD"), ("zti-KOTY", "Continuous"), ("ut-TOPNA", "Continuous")]


def new_drawing(units=4):
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$INSUNITS"] = units
    return doc


def old_drawing(path):
    """A floor plan of the older tools: old layer, text, dimension and multileader
    style names and old linetypes, with entities on all of them."""
    doc = new_drawing()
    for name, pattern in OLD_LINETYPES:
        doc.linetypes.add(name, pattern, description="old " + name)
    for name, linetype in OLD_LAYERS:
        doc.layers.add(name, linetype=linetype)
    for name in ["TEXT-MH", "TEXT-020", "TEXT-NADPIS"]:
        doc.styles.add(name, font="romans.shx").dxf.width = 0.8
    doc.dimstyles.new("P_VODA1").dxf.dimtxsty = "TEXT-MH"
    doc.mleader_styles.new("MH_SIPKA").dxf.char_height = 5.0
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (6000, 0), (6000, 4000), (0, 4000)], close=True)
    msp.add_line((500, 500), (5500, 500), dxfattribs={"layer": "zti-VODA-SV", "linetype": "VODA_SV"})
    msp.add_line((500, 600), (5500, 600), dxfattribs={"layer": "zti-VODA-TUV"})
    msp.add_line((500, 1500), (5500, 1500), dxfattribs={"layer": "zti-KAN-V-PODL"})
    msp.add_line((500, 2500), (5500, 2500), dxfattribs={"layer": "zti-PLYN"})
    msp.add_line((500, 3500), (5500, 3500), dxfattribs={"layer": "ut-TOPNA"})
    msp.add_text("Vodovod", dxfattribs={"layer": "zti-KOTY", "style": "TEXT-MH", "height": 250,
                                        "insert": (500, 700)})
    msp.add_text("PŮDORYS 1.NP", dxfattribs={"layer": "zti-KOTY", "style": "TEXT-NADPIS", "height": 500,
                                             "insert": (0, 4300)})
    msp.add_linear_dim(base=(0, -500), p1=(0, 0), p2=(6000, 0), dimstyle="P_VODA1",
                       dxfattribs={"layer": "zti-KOTY"}).render()
    doc.header["$CLAYER"] = "zti-VODA-SV"
    doc.header["$TEXTSTYLE"] = "TEXT-MH"
    doc.saveas(path)


def pipes(path):
    """Two parallel pipes (lines) to label with "ko"."""
    doc = new_drawing()
    msp = doc.modelspace()
    msp.add_line((0, 0), (5000, 0))
    msp.add_line((0, 300), (5000, 300))
    doc.saveas(path)


def tools(path):
    """What the small tools work on: collinear lines in pieces, two manholes with
    their heights 10 m apart, a text in lower case, untidy heights, a dashed line."""
    doc = new_drawing()
    msp = doc.modelspace()
    for start, end in [((0, 0), (1000, 0)), ((1000, 0), (2500, 0)), ((2400, 0), (4000, 0))]:
        msp.add_line(start, end)
    manhole = doc.blocks.new("SACHTA")
    manhole.add_circle((0, 0), 300)
    for tag, y in [("OZNS", 400), ("POKLOP", 0), ("DNO", -400)]:
        manhole.add_attdef(tag, (400, y), dxfattribs={"height": 150})
    for x, name, cover, bottom in [(6000, "Š1", "245.30", "243.15"), (16000, "Š2", "245.10", "242.85")]:
        msp.add_blockref("SACHTA", (x, 0)).add_auto_attribs({"OZNS": name, "POKLOP": cover, "DNO": bottom})
    msp.add_text("popis potrubí", dxfattribs={"height": 150, "insert": (0, 2000)})
    msp.add_text("+1,5", dxfattribs={"height": 150, "insert": (0, 2500)})
    msp.add_line((0, 3000), (4000, 3000), dxfattribs={"linetype": "DASHED", "ltscale": 5.0})
    doc.saveas(path)


# Surveyed points: code (0 manhole, 1 valve, 2 other), number, latitude, longitude, height.
SURVEY = [
    (0, 1, "50,087500", "14,421300", "245,37"),
    (0, 2, "50,087620", "14,421550", "245,12"),
    (1, 3, "50,087710", "14,421800", "244,98"),
    (2, 4, "50,087800", "14,422050", "244,80"),
]


def survey(path):
    """A semicolon-separated survey file as instruments export it: UTF-8 with a
    byte-order mark, decimal commas, every line ended."""
    with open(path, "w", encoding="utf-8-sig", newline="\r\n") as f:
        for code, number, lat, lon, height in SURVEY:
            f.write(f"{code};{number};{lat};{lon};{height}\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    old_drawing(os.path.join(folder, "stary_vykres.dxf"))
    pipes(os.path.join(folder, "potrubi.dxf"))
    tools(os.path.join(folder, "nastroje.dxf"))
    survey(os.path.join(folder, "body_gps.csv"))


if __name__ == "__main__":
    main()
