#!/usr/bin/python3
"""End-to-end: "preved" converts a drawing of the older tools, made with ezdxf,
in `toru run`; the saved drawing is read with ezdxf.

Usage: preved_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import sys

import ezdxf
import ezdxf.math
import ezdxf.render.mleader

from harness import audit_clean, run_suite

BOGUS = [2.0, 1.0, -1.0]  # an outdated definition: pattern length, dash, gap


def old_drawing(path):
    """Old layer names in any case, old styles and linetypes, entities on all of
    them in model space, a layout and a block definition. Returns handles to follow."""
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$INSUNITS"] = 4
    for name, pattern in [("VODA_SV", BOGUS), ("ZTI-TUV", BOGUS), ("TUV", BOGUS), ("PLYNOVOD", BOGUS)]:
        doc.linetypes.add(name, pattern, description="old " + name)
    for name, linetype in [("zti-VODA-SV", "VODA_SV"), ("Zti-Kan-V-Podl", "Continuous"),
                           ("zti-VODA-TUV", "ZTI-TUV"), ("TU_ZT-voda_TUV", "Continuous"),
                           ("zti-KOTY", "Continuous"), ("zti-kan-d-podl", "Continuous"), ("Vlastni", "ZTI-TUV")]:
        doc.layers.add(name, linetype=linetype)
    for name in ["TEXT-020", "TEXT-MH", "TEXT-NADPIS"]:
        doc.styles.add(name, font="romans.shx").dxf.width = 0.8
    doc.header["$CLAYER"] = "zti-VODA-SV"
    doc.header["$TEXTSTYLE"] = "TEXT-MH"
    doc.header["$CELTYPE"] = "ZTI-TUV"

    for name in ["P_VODA1", "KANALIZACE", "TR_KANREZ"]:
        dim = doc.dimstyles.new(name)
        dim.dxf.dimtxsty = "TEXT-MH"
    sipka = doc.mleader_styles.new("MH_SIPKA")
    sipka.dxf.char_height = 5.0

    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "zti-VODA-SV", "linetype": "VODA_SV"})
    msp.add_line((0, 10), (100, 10), dxfattribs={"layer": "Zti-Kan-V-Podl", "linetype": "PLYNOVOD"})
    msp.add_line((0, 20), (100, 20), dxfattribs={"layer": "zti-kan-d-podl", "linetype": "ZTI-TUV"})
    msp.add_text("popis", dxfattribs={"layer": "zti-KOTY", "style": "TEXT-MH", "height": 2.5})
    msp.add_mtext("poznámka", dxfattribs={"layer": "zti-KOTY", "style": "TEXT-020", "char_height": 2.5})
    msp.add_linear_dim(base=(0, 30), p1=(0, 0), p2=(100, 0), dimstyle="P_VODA1",
                       dxfattribs={"layer": "zti-KOTY"}).render()
    msp.add_linear_dim(base=(0, 40), p1=(0, 0), p2=(50, 0), dimstyle="KANALIZACE",
                       dxfattribs={"layer": "zti-KOTY"}).render()
    leader = msp.add_multileader_mtext("MH_SIPKA")
    leader.set_content("DN 50", style="TEXT-020")
    leader.add_leader_line(ezdxf.render.mleader.ConnectionSide.left, [(10, 10)])
    leader.build(insert=ezdxf.math.Vec2(30, 30))
    leader.multileader.dxf.layer = "zti-KOTY"

    layout = doc.layouts.new("Výkres")
    layout.add_text("NADPIS", dxfattribs={"layer": "zti-VODA-TUV", "style": "TEXT-NADPIS", "height": 5})

    block = doc.blocks.new("ARMATURA")
    block.add_line((0, 0), (5, 0), dxfattribs={"layer": "zti-VODA-TUV", "linetype": "ZTI-TUV"})
    block.add_text("V", dxfattribs={"layer": "zti-VODA-TUV", "style": "TEXT-MH", "height": 2.5})
    msp.add_blockref("ARMATURA", (50, 50), dxfattribs={"layer": "Vlastni"})
    doc.saveas(path)
    return {
        "TUV": doc.linetypes.get("TUV").dxf.handle,
        "PLYNOVOD": doc.linetypes.get("PLYNOVOD").dxf.handle,
        "TEXT-NADPIS": doc.styles.get("TEXT-NADPIS").dxf.handle,
        "P_VODA1": doc.dimstyles.get("P_VODA1").dxf.handle,
        "MH_SIPKA": sipka.dxf.handle,
        "layer SV": doc.layers.get("zti-VODA-SV").dxf.handle,
    }


def pattern_of(doc, name):
    """(pattern length, dashes, text elements as (text, style name))."""
    ltype = doc.linetypes.get(name)
    if ltype is None:
        return None
    tags = list(ltype.pattern_tags.tags)
    length = next((t.value for t in tags if t.code == 40), 0.0)
    dashes = [t.value for t in tags if t.code == 49]
    texts = [t.value for t in tags if t.code == 9]
    styles = [doc.entitydb[t.value].dxf.name for t in tags if t.code == 340 and t.value in doc.entitydb]
    return length, dashes, list(zip(texts, styles))


def all_entities(doc):
    """The entities the old drawing had: in its layouts and its block definition."""
    for layout in doc.layouts:
        yield from layout
    yield from doc.blocks.get("ARMATURA")


def test_old_drawing(suite, toru, module):
    old, new = toru.path("OLD.dxf"), toru.path("NEW.dxf")
    handles = old_drawing(old)
    result = toru.run([old, "-c", "preved", "-o", new], module=module)
    shown = result.stdout
    suite.check("run ends well", result.returncode == 0, shown + result.stderr)
    for line in ["Bylo převedeno 5 hladin",
                 # The multileader and dimension styles come first and make TR_TXT_MALY,
                 # so both old small-text styles merge into it.
                 "Nalezeno: 3 a přejmenováno 1 starých textových stylů. 2 bude sloučeno",
                 "Nalezeno: 1 a přejmenováno 1 starých stylů multiodkazu. 0 bude sloučeno",
                 "Nalezeno: 2 a přejmenováno 1 starých kótovacích stylů. 1 bude sloučeno",
                 "Hladina:    Vlastni    LType:   TUV",
                 "Bylo převedeno 1 typů čar v hladinách, nebylo možné převést 0 typů čar v hladinách",
                 "Bylo převedeno 2 textových stylů v kótovacích stylech"]:
        suite.check(f"prints {line!r}", line in shown, shown)
    suite.check("no style left undeleted", "Nepodařilo se smazat" not in shown, shown)
    if result.returncode != 0:
        return
    ok, report = audit_clean(new)
    suite.check("ezdxf audit finds nothing", ok, report)
    doc = ezdxf.readfile(new)

    layers = {layer.dxf.name for layer in doc.layers}
    suite.check("no old layer name is left", not any(n.lower().startswith("zti-") for n in layers), str(layers))
    for name in ["TU_ZT-voda_SV", "TU_ZT-kan_v_podl", "TU_ZT-voda_TUV", "TU_kóty", "TU_ZT-deš_kan_v_podl", "Vlastni"]:
        suite.check(f"layer {name}", name in layers, str(layers))
    sv = doc.layers.get("TU_ZT-voda_SV")
    suite.check("the renamed layer keeps its handle and takes the standard properties",
                sv.dxf.handle == handles["layer SV"] and (sv.color, sv.dxf.linetype, sv.dxf.lineweight)
                == (150, "SV", 53) and sv.description == "TORU_1_ZT-voda_SV",
                f"{sv.dxf.handle} {sv.color} {sv.dxf.linetype} {sv.dxf.lineweight} {sv.description}")
    suite.check("the current layer is kept under its new name", doc.header["$CLAYER"] == "TU_ZT-voda_SV",
                doc.header["$CLAYER"])

    styles = {s.dxf.name for s in doc.styles}
    suite.check("old text styles are gone", not styles & {"TEXT-020", "TEXT-MH", "TEXT-NADPIS"}, str(styles))
    small, big = doc.styles.get("TR_TXT_MALY"), doc.styles.get("TR_TXT_VELKY")
    suite.check("TR_TXT_MALY with the standard font and width",
                small.dxf.font == "ArialN.ttf" and small.dxf.width == 1.0, str(small.dxfattribs()))
    suite.check("TEXT-NADPIS became TR_TXT_VELKY with the standard font and width",
                big.dxf.handle == handles["TEXT-NADPIS"] and big.dxf.font == "ArialN.ttf" and big.dxf.width == 1.0,
                str(big.dxfattribs()))
    suite.check("the current text style follows", doc.header["$TEXTSTYLE"] == "TR_TXT_MALY",
                doc.header["$TEXTSTYLE"])

    dims = {d.dxf.name for d in doc.dimstyles}
    voda = doc.dimstyles.get("TR_VODA2")
    suite.check("P_VODA1 became TR_VODA2 with its properties",
                voda is not None and voda.dxf.handle == handles["P_VODA1"] and abs(voda.dxf.dimlfac - 0.001) < 1e-12
                and voda.dxf.dimdec == 3 and voda.dxf.dimjust == 2 and voda.dxf.dimtxsty == "TR_TXT_MALY",
                str(voda.dxfattribs() if voda else dims))
    suite.check("KANALIZACE merged into TR_KANREZ", "KANALIZACE" not in dims and "TR_KANREZ" in dims, str(dims))
    suite.check("TR_KANREZ's text style moved to TR_TXT_MALY",
                doc.dimstyles.get("TR_KANREZ").dxf.dimtxsty == "TR_TXT_MALY")
    sipka = doc.mleader_styles.get("TR_SIPKA")
    suite.check("MH_SIPKA became TR_SIPKA", sipka is not None and sipka.dxf.handle == handles["MH_SIPKA"]
                and doc.mleader_styles.get("MH_SIPKA") is None)

    entities = list(all_entities(doc))
    on_layers = {e.dxf.layer for e in entities}
    suite.check("every entity moved off the old layers", not any(n.lower().startswith("zti-") for n in on_layers),
                str(on_layers))
    texts = [e for e in entities if e.dxftype() in ("TEXT", "MTEXT")]
    suite.check("texts use the standard styles",
                sorted(e.dxf.style for e in texts) == ["TR_TXT_MALY"] * 3 + ["TR_TXT_VELKY"],
                str([(e.dxftype(), e.dxf.style) for e in texts]))
    suite.check("the layout's text moved to the merged layer",
                [e.dxf.layer for e in doc.layouts.get("Výkres") if e.dxftype() == "TEXT"] == ["TU_ZT-voda_TUV"])
    suite.check("the block's line moved to the merged layer and linetype",
                [(e.dxf.layer, e.dxf.linetype) for e in doc.blocks.get("ARMATURA") if e.dxftype() == "LINE"]
                == [("TU_ZT-voda_TUV", "TUV")])
    dimensions = [e.dxf.dimstyle for e in entities if e.dxftype() == "DIMENSION"]
    suite.check("dimensions use the standard styles", sorted(dimensions) == ["TR_KANREZ", "TR_VODA2"], str(dimensions))
    leaders = [e for e in entities if e.dxftype() == "MULTILEADER"]
    suite.check("the multileader uses the standard style and text style",
                len(leaders) == 1 and leaders[0].dxf.style_handle == handles["MH_SIPKA"]
                and leaders[0].dxf.text_style_handle == small.dxf.handle,
                str(leaders[0].dxfattribs() if leaders else None))

    linetypes = {lt.dxf.name for lt in doc.linetypes}
    suite.check("old linetypes are gone", not linetypes & {"VODA_SV", "ZTI-TUV", "PLYNOVOD"}, str(linetypes))
    lines = sorted(e.dxf.linetype for e in entities if e.dxftype() == "LINE")
    suite.check("lines use the standard linetypes", lines == ["PLYN", "SV", "TUV", "TUV"], str(lines))
    suite.check("the current linetype follows", doc.header["$CELTYPE"] == "TUV", doc.header["$CELTYPE"])
    tuv = pattern_of(doc, "TUV")
    suite.check("TUV keeps its handle and has the delivered dash-dot-dot pattern",
                doc.linetypes.get("TUV").dxf.handle == handles["TUV"] and tuv[1] == [15.0, -2.0, 0.0, -2.0, 0.0, -2.0],
                str(tuv))
    plyn = pattern_of(doc, "PLYN")
    suite.check("PLYNOVOD became PLYN, a dashed line with the letter P in TR_TXT_MALY",
                doc.linetypes.get("PLYN").dxf.handle == handles["PLYNOVOD"] and plyn[1] == [15.0, -2.0, -2.0]
                and plyn[2] == [("P", "TR_TXT_MALY")], str(plyn))
    destak = pattern_of(doc, "DESTAK_PODL")
    suite.check("the rain-water layer loaded DESTAK_PODL with the letter D in TR_TXT_MALY",
                destak is not None and destak[0] > 0 and destak[2] == [("D", "TR_TXT_MALY")], str(destak))


def test_refresh_keeps_handle(suite, toru, module):
    """A drawing's "SV" with an outdated definition is refreshed from the delivered file."""
    old, new = toru.path("SV_OLD.dxf"), toru.path("SV_NEW.dxf")
    doc = ezdxf.new("R2018")
    doc.linetypes.add("SV", BOGUS, description="outdated")
    doc.linetypes.add("_PRUTOK", BOGUS, description="outdated")
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"linetype": "SV"})
    handle = doc.linetypes.get("SV").dxf.handle
    doc.saveas(old)
    result = toru.run([old, "-c", "preved", "-o", new], module=module)
    suite.check("refresh run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return
    doc = ezdxf.readfile(new)
    sv = pattern_of(doc, "SV")
    suite.check("SV keeps its handle and gets the delivered dash-dot pattern",
                doc.linetypes.get("SV").dxf.handle == handle and sv[1] == [15.0, -2.0, 0.0, -2.0]
                and abs(sv[0] - 19.0) < 1e-9, str(sv))
    suite.check("the line still uses SV", [e.dxf.linetype for e in doc.modelspace()] == ["SV"])
    # An engineering linetype comes from TR_IS.lin and draws its arrow from the compiled TR_IS.shx.
    tags = list(doc.linetypes.get("_PRUTOK").pattern_tags.tags)
    shapes = [t.value for t in tags if t.code == 75]
    files = [doc.entitydb[t.value].dxf.font for t in tags if t.code == 340 and t.value in doc.entitydb]
    suite.check("_PRUTOK draws the shape SIPKA (131) of TR_IS.shx",
                shapes == [131] and len(files) == 1 and files[0].endswith("TR_IS.shx"), str(tags))


if __name__ == "__main__":
    sys.exit(run_suite("toru-preved-", [test_old_drawing, test_refresh_keeps_handle]))
