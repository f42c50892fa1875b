#!/usr/bin/python3
"""Write DXF round-trip fixtures made by ezdxf, plus malformed files in OUTDIR/bad/.

Usage: /usr/bin/python3 make_fixtures.py OUTDIR
"""
import math
import os
import random
import sys
import uuid
from pathlib import Path

import ezdxf
from ezdxf.enums import TextEntityAlignment
from ezdxf.math import Vec2
from ezdxf.render.mleader import ConnectionSide

# Fixed timestamps (and GUIDs, see save()) make the output identical between runs.
ezdxf.options.write_fixed_meta_data_for_testing = True

APPID = "TORU_TEST"
ZERO_GUID = b"{00000000-0000-0000-0000-000000000000}"
CZECH = "Příliš žluťoučký kůň úpěl ďábelské ódy"


def save(doc, path: Path) -> None:
    """Save, then give the drawing fixed non-zero GUIDs: the fixed-metadata option
    writes all-zero ones, which ezdxf replaces with random ones on load."""
    doc.saveas(path)
    data = path.read_bytes()
    for var in ("$FINGERPRINTGUID", "$VERSIONGUID"):  # in file order
        guid = uuid.uuid5(uuid.NAMESPACE_URL, path.name + var)
        data = data.replace(ZERO_GUID, f"{{{str(guid).upper()}}}".encode(), 1)
    path.write_bytes(data)


def full_r2018(path: Path) -> None:
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$INSUNITS"] = 4  # millimetres
    doc.header["$LTSCALE"] = 2.5
    doc.header["$MEASUREMENT"] = 1
    doc.appids.add(APPID)

    # Tables
    doc.linetypes.add("TU_DASHED", [1.0, 0.6, -0.4], description="Dashed __ __ __")
    doc.linetypes.add(  # complex linetype with embedded text
        "TU_GAS",
        'A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',
        description="Gas line ----GAS----",
        length=1,
    )
    doc.styles.add("TU_NARROW", font="arialn.ttf",
                   dxfattribs={"width": 0.8, "oblique": 15.0})
    doc.layers.add("TU_RED", color=1, linetype="TU_DASHED", lineweight=35)
    doc.layers.add("TU_NOPLOT", color=3, plot=False)
    locked = doc.layers.add("TU_LOCKED", color=5, lineweight=18)
    locked.lock()
    off = doc.layers.add("TU_OFF", color=6)
    off.off()
    doc.layers.add("TU_FROZEN", color=8).freeze()
    kote = doc.layers.add("TU_kóty_výškové", color=2, linetype="TU_GAS",
                          true_color=ezdxf.rgb2int((200, 120, 30)))
    kote.description = "Výškové kóty – Česká republika"
    kote.transparency = 0.25

    dimstyle = doc.dimstyles.add("TU_DIM", dxfattribs={
        "dimasz": 2.5, "dimtxt": 3.5, "dimlfac": 100.0, "dimdec": 3,
        "dimtad": 1, "dimexe": 1.25, "dimexo": 0.625, "dimgap": 0.9,
        "dimtxsty": "TU_NARROW",
    })
    dimstyle.set_arrows(blk="OBLIQUE")  # creates the _OBLIQUE arrow block
    doc.ucs.add("TU_UCS", dxfattribs={
        "origin": (100, 200, 0), "xaxis": (0, 1, 0), "yaxis": (-1, 0, 0)})

    # Block with attribute definitions, one of them multi-line
    blk = doc.blocks.new("TU_ZNACKA", base_point=(0, 0))
    blk.add_circle((0, 0), 2.0)
    blk.add_line((-2, 0), (2, 0))
    blk.add_attdef("CISLO", (2.5, 0.5), text="0", dxfattribs={"height": 1.5})
    blk.add_attdef("POPIS", (2.5, -1.5), text="-", dxfattribs={
        "height": 1.0, "prompt": "Popis bodu"})

    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 50), dxfattribs={"layer": "TU_RED"})
    msp.add_line((0, 0, 5), (10, 0, 7.25), dxfattribs={
        "color": 0, "linetype": "TU_DASHED", "ltscale": 3.5})  # BYBLOCK colour
    msp.add_circle((50, 50), 12.5, dxfattribs={
        "true_color": ezdxf.rgb2int((10, 200, 255)), "lineweight": 50})
    msp.add_arc((80, 20), 7.0, 30.0, 250.0, dxfattribs={"layer": "TU_LOCKED"})
    msp.add_ellipse((20, 80), major_axis=(10, 3), ratio=0.4,
                    start_param=0.25, end_param=5.5)
    msp.add_spline([(0, 0), (10, 10), (20, 5), (30, 15), (40, 0)])  # fit points
    msp.add_open_spline([(0, 20), (5, 30), (15, 35), (25, 22), (35, 28)], degree=3)
    msp.add_ray((0, 0), (math.cos(0.3), math.sin(0.3), 0))
    msp.add_xline((5, 5), (0, 1, 0), dxfattribs={"layer": "TU_NOPLOT"})
    lw = msp.add_lwpolyline(
        [(0, 0, 0.5, 0.5, 0.0), (10, 0, 0.5, 1.0, 0.41421356), (10, 10, 1.0, 0.0, -1.0),
         (0, 10, 0.0, 0.0, 0.0)],
        format="xyseb", close=True, dxfattribs={"const_width": 0.0, "elevation": 2.0})
    lw.dxf.layer = "TU_kóty_výškové"
    msp.add_polyline2d([(0, 0), (5, 5), (10, 0), (15, 5)],
                       dxfattribs={"layer": "TU_RED"})
    msp.add_polyline3d([(0, 0, 0), (5, 5, 2), (10, 0, 4.5), (15, 5, 1)])
    msp.add_point((42, 42, 1))
    msp.add_text("Nadpis výkresu", height=5.0, rotation=15.0, dxfattribs={
        "style": "TU_NARROW", "width": 0.9}).set_placement(
        (10, 60), align=TextEntityAlignment.MIDDLE_CENTER)
    long_text = (r"{\fArial|b1|i0|c238|p34;Tučný nadpis}\P"
                 r"\C1;Červený odstavec: " + CZECH + r"\P"
                 + "; ".join(f"Řádek {i}: {CZECH}" for i in range(14))
                 + r"\P{\H0.7x;\Lmenší podtržený text\l}")
    assert len(long_text) > 750  # several code 3 chunks of up to 250 chars
    msp.add_mtext(long_text, dxfattribs={
        "char_height": 2.5, "width": 80.0, "insert": (120, 80), "layer": "TU_kóty_výškové"})
    hatch = msp.add_hatch(color=4)
    hatch.paths.add_polyline_path([(60, 0), (80, 0), (80, 15), (60, 15)], is_closed=True)
    edges = hatch.paths.add_edge_path()
    edges.add_line((62, 2), (70, 2))
    edges.add_arc((70, 5), 3.0, -90, 90)
    edges.add_line((70, 8), (62, 8))
    edges.add_line((62, 8), (62, 2))
    hatch2 = msp.add_hatch(color=2)
    hatch2.set_pattern_fill("ANSI31", scale=0.5, angle=45.0)
    hatch2.paths.add_polyline_path([(90, 0), (100, 0), (95, 8)], is_closed=True)
    msp.add_solid([(0, -10), (10, -10), (0, -20), (10, -20)], dxfattribs={"color": 5})
    msp.add_3dface([(0, 0, 0), (10, 0, 1), (10, 10, 2), (0, 10, 3)])
    ins = msp.add_blockref("TU_ZNACKA", (30, -30), dxfattribs={
        "xscale": 1.5, "yscale": 1.5, "rotation": 30.0})
    ins.add_auto_attribs({"CISLO": "17", "POPIS": "bod č. 17"})
    multi = ins.get_attrib("POPIS")
    mt = msp.add_mtext("první řádek\\Pdruhý řádek", dxfattribs={"char_height": 1.0})
    multi.embed_mtext(mt)  # multi-line attribute
    msp.delete_entity(mt)
    ins2 = msp.add_blockref("TU_ZNACKA", (50, -30))
    ins2.add_auto_attribs({"CISLO": "18", "POPIS": "šachta"})

    dim = msp.add_aligned_dim(p1=(0, -40), p2=(30, -50), distance=5, dimstyle="TU_DIM",
                              override={"dimclrt": 1})
    dim.render()
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("Odvodnění\\Pšachta Š1", char_height=2.0)
    ml.add_leader_line(ConnectionSide.left, [Vec2(-20, -60), Vec2(-10, -55)])
    ml.build(insert=Vec2(0, -55))

    # XDATA, extension dictionary with an XRECORD
    x = msp.add_line((0, 100), (50, 100), dxfattribs={"layer": "TU_OFF"})
    x.set_xdata(APPID, [(1000, "popis – čára"), (1040, 3.14159265358979),
                        (1070, 42), (1071, 123456), (1010, (1.5, 2.5, 3.5)),
                        (1002, "{"), (1000, "vnořeno"), (1002, "}")])
    y = msp.add_circle((0, 100), 3.0)
    y.set_xdata(APPID, [(1000, "kružnice"), (1041, 0.75)])
    xrec = y.new_extension_dict().add_xrecord("TU_DATA")
    xrec.reset([(1, "rozšíření"), (40, 2.75), (70, 7), (10, (1, 2, 3))])

    # Named objects: custom dictionary with mixed XRECORDs and a nested dictionary
    root = doc.rootdict
    tu = root.add_new_dict("TORUTILS")
    r1 = tu.add_xrecord("TEXTY")
    r1.reset([(1, "Žluťoučký kůň"), (1, "ščřžýáíéúů ŠČŘŽÝÁÍÉÚŮ"), (300, "ďťň")])
    r2 = tu.add_xrecord("CISLA")
    r2.reset([(40, 1.0 / 3.0), (40, -1.25e-7), (41, 6.02214076e23), (70, -32768),
              (71, 32767), (90, 2147483647), (91, -2147483648), (280, 1),
              (10, (1.0, -2.0, 3.5)), (11, (1e10, 1e-10, 0.0))])
    sub = tu.add_new_dict("VNORENY", hard_owned=True)
    sub.add_xrecord("HLOUBKA").reset([(1, "úroveň 2"), (40, 2.0)])
    sub.add_new_dict("PRAZDNY")
    root.add_dict_var("TU_VERZE", "1.0")

    # Paper space: the default layout plus a second one
    psp = doc.layout("Layout1")
    psp.page_setup(size=(420, 297), margins=(10, 10, 10, 10), units="mm")
    psp.add_viewport(center=(200, 140), size=(300, 200), view_center_point=(50, 20),
                     view_height=150)
    psp.add_text("Razítko", height=4.0).set_placement((330, 20))
    psp.add_lwpolyline([(320, 10), (410, 10), (410, 40), (320, 40)], close=True)
    second = doc.layouts.new("Výkres 2")
    second.add_circle((100, 100), 25)
    second.add_line((0, 0), (200, 150), dxfattribs={"layer": "TU_RED"})
    save(doc, path)


def blocks_r2000(path: Path) -> None:
    doc = ezdxf.new("R2000")
    doc.layers.add("BLOKY", color=3)
    inner = doc.blocks.new("VNITRNI", base_point=(1, 1))
    inner.add_line((0, 0), (2, 2))
    inner.add_circle((1, 1), 1)
    outer = doc.blocks.new("VNEJSI")
    outer.add_blockref("VNITRNI", (5, 0), dxfattribs={"rotation": 90})
    outer.add_blockref("VNITRNI", (10, 0), dxfattribs={"xscale": 2, "yscale": -1})
    outer.add_attdef("JMENO", (0, -2), text="?", dxfattribs={"height": 0.8})
    outer.add_attdef("SKRYTY", (0, -3), text="", dxfattribs={"flags": 1})  # invisible
    top = doc.blocks.new("NEJVYSSI")
    top.add_blockref("VNEJSI", (0, 0))
    top.add_lwpolyline([(0, 0), (20, 0), (20, 10)], dxfattribs={"layer": "BLOKY"})

    msp = doc.modelspace()
    for i in range(3):
        ref = msp.add_blockref("VNEJSI", (i * 30, 0), dxfattribs={"layer": "BLOKY"})
        # Czech is outside cp1252: ezdxf writes it as \U+XXXX escapes
        ref.add_auto_attribs({"JMENO": f"Blok {i} – čáp", "SKRYTY": str(i)})
    msp.add_blockref("NEJVYSSI", (0, 50), dxfattribs={"xscale": 0.5, "yscale": 0.5})
    msp.add_blockref("VNITRNI", (0, -20), dxfattribs={
        "column_count": 3, "row_count": 2, "column_spacing": 5, "row_spacing": 4})  # MINSERT
    save(doc, path)


def legacy_r12(path: Path) -> None:
    doc = ezdxf.new("R12")
    # Text is written in Windows-1250; ezdxf sets $DWGCODEPAGE = ANSI_1250 from this.
    doc.encoding = "cp1250"
    doc.layers.add("STENY", color=1, linetype="CONTINUOUS")
    doc.layers.add("Popisy_čeština", color=4)
    blk = doc.blocks.new("BOD")
    blk.add_point((0, 0))
    blk.add_circle((0, 0), 0.5)
    blk.add_attdef("VYSKA", (0.7, 0), text="0.00", dxfattribs={"height": 0.5})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "STENY"})
    msp.add_line((10, 0), (10, 8), dxfattribs={"layer": "STENY", "color": 3})
    msp.add_circle((5, 4), 2.0)
    msp.add_arc((5, 4), 3.0, 0, 180)
    msp.add_text("Půdorys – přízemí", height=0.7, dxfattribs={
        "layer": "Popisy_čeština", "insert": (0, 10), "rotation": 5.0})
    msp.add_polyline2d([(0, 0), (3, 1), (6, 0)], close=True, dxfattribs={"layer": "STENY"})
    for i, z in enumerate(("245.10", "246.35")):
        ref = msp.add_blockref("BOD", (i * 4, -3))
        ref.add_auto_attribs({"VYSKA": z})
    save(doc, path)


def bad_files(bad: Path) -> None:
    """Malformed files, each derived from one small valid drawing with one defect."""
    bad.mkdir(parents=True, exist_ok=True)
    src = ezdxf.new("R2000")
    msp = src.modelspace()
    msp.add_line((0, 0), (10, 5))
    msp.add_line((10, 5), (20, 0))
    msp.add_circle((5, 5), 2.5)
    base = bad / "_base.tmp"
    src.saveas(base)
    lines = base.read_text(encoding="ascii").splitlines()
    base.unlink()

    # (index of code line, code, value) for every tag; code lines are the even ones
    tags = [(i, lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
    ents = next(i for i, c, v in tags if c == "2" and v == "ENTITIES")
    first_line = next(i for i, c, v in tags if i > ents and c == "0" and v == "LINE")
    x10 = next(i for i, c, v in tags if i > first_line and c == "10")
    owner = next(i for i, c, v in tags if i > first_line and c == "330")
    handseed = next(int(lines[i + 3], 16) for i, c, v in tags if v == "$HANDSEED")

    def write(name: str, body: list) -> None:
        (bad / name).write_text("".join(line + "\n" for line in body), encoding="ascii")

    write("truncated.dxf", lines[: x10 + 2])  # stops right after the LINE start x
    write("bad_group_code.dxf", lines[:x10] + [" 1O"] + lines[x10 + 1:])
    write("bad_real.dxf", lines[: x10 + 1] + ["1.2.3"] + lines[x10 + 2:])
    assert lines[-2].strip() == "0" and lines[-1] == "EOF"
    write("missing_eof.dxf", lines[:-2])
    write("odd_lines.dxf", lines[:-1])  # ends with a group code and no value
    write("bad_owner.dxf", lines[: owner + 1] + [f"{handseed + 0x100:X}"] + lines[owner + 2:])
    write("empty.dxf", [])
    rnd = random.Random(1250)
    words = ["lorem", "ipsum", "SECTION", "0", "42", "kun", "EOF?", "dolor"]
    write("not_dxf.dxf", [" ".join(rnd.choice(words) for _ in range(8)) for _ in range(41)])


def main() -> int:
    if os.environ.get("PYTHONHASHSEED") != "0":
        # ezdxf orders some objects by set iteration; a fixed hash seed keeps
        # the output byte-identical between runs.
        os.environ["PYTHONHASHSEED"] = "0"
        os.execv(sys.executable, [sys.executable] + sys.argv)
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    full_r2018(out / "full_r2018.dxf")
    blocks_r2000(out / "blocks_r2000.dxf")
    legacy_r12(out / "legacy_r12.dxf")
    bad_files(out / "bad")
    return 0


if __name__ == "__main__":
    sys.exit(main())
