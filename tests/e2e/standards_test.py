#!/usr/bin/python3
"""End-to-end: standard layers and styles made by AutoLISP calls in `toru run`,
the saved drawing read with ezdxf.

Usage: standards_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import sys

import ezdxf

from harness import audit_clean, run_suite

CALLS = [
    '(toru_nastav_hladinu "zt-voda_poz")',
    '(toru_nastav_hladinu "ZT-voda_SV")',
    '(toru_nastav_uziv_hladinu "vlastní" 3 "*CONT*" 25 0)',
    '(toru_nastav_textstyl "tr_txt_velky")',
    '(toru_nastav_mleaderstyl "TR_TECKA")',
    '(toru_nastav_dimstyl "tr_voda1")',
    '(toru_nastav_dimstyl "TR_VNEJSI")',
]


def annotative(entity):
    return entity.has_xdata("AcadAnnotative")


def test_layers_and_styles(suite, toru, module):
    out = toru.path("standards.dxf")
    args = []
    for call in CALLS:
        args += ["-c", call]
    result = toru.run([*args, "-o", out], module=module)
    suite.check("run ends well", result.returncode == 0, result.stdout + result.stderr)
    shown = result.stdout
    for answer in ['"TU_ZT-voda_POŽ"', '"TU_ZT-voda_SV"', '"TU_vlastní"', '"TR_TXT_VELKY"', '"TR_TECKA"',
                   '"TR_VODA1"', '"TR_VNEJSI"']:
        suite.check(f"answers {answer}", answer in shown, shown)
    if result.returncode != 0:
        return

    ok, report = audit_clean(out)
    suite.check("ezdxf audit finds nothing", ok, report)
    doc = ezdxf.readfile(out)

    poz = doc.layers.get("TU_ZT-voda_POŽ")
    suite.check("fire-water layer: colour, lineweight, linetype",
                (poz.color, poz.dxf.lineweight, poz.dxf.linetype.upper()) == (150, 53, "CONTINUOUS"),
                f"{poz.color} {poz.dxf.lineweight} {poz.dxf.linetype}")
    suite.check("fire-water layer: description", poz.description == "TORU_1_ZT-voda_POŽ", poz.description)

    sv = doc.layers.get("TU_ZT-voda_SV")
    suite.check("cold-water layer uses SV", sv.dxf.linetype == "SV", sv.dxf.linetype)
    ltype = doc.linetypes.get("SV")
    dashes = ltype.simplified_line_pattern() if ltype is not None else []
    suite.check("SV loaded from the delivered file with a real pattern",
                len(dashes) >= 2 and sum(dashes) > 0 and any(d > 0 for d in dashes[1::2]), str(dashes))

    own = doc.layers.get("TU_vlastní")
    suite.check("user layer", (own.color, own.dxf.lineweight, own.dxf.plot) == (3, 25, 0)
                and own.description == "TORU_4_vlastní", f"{own.color} {own.dxf.lineweight} {own.dxf.plot}")

    style = doc.styles.get("TR_TXT_VELKY")
    suite.check("text style: font, width, height, annotative",
                style.dxf.font == "ArialN.ttf" and style.dxf.width == 1.0 and style.dxf.height == 0.0
                and annotative(style), str(style.dxfattribs()))

    dot = doc.mleader_styles.get("TR_TECKA")
    arrow = doc.entitydb.get(dot.dxf.arrow_head_handle) if dot is not None else None
    suite.check("multileader style with the dot arrow",
                dot is not None and arrow is not None and arrow.dxf.name == "_DOT"
                and abs(dot.dxf.arrow_head_size - 0.6) < 1e-9 and abs(dot.dxf.char_height - 2.0) < 1e-9,
                str(dot.dxfattribs() if dot is not None else None))
    suite.check("the dot arrow block exists", "_DOT" in doc.blocks)

    voda = doc.dimstyles.get("TR_VODA1")
    suite.check("water dimension style: metres with three decimals, second line off, oblique arrow",
                abs(voda.dxf.dimlfac - 0.001) < 1e-12 and voda.dxf.dimdec == 3 and voda.dxf.dimsd2 == 1
                and voda.dxf.dimsd1 == 0 and voda.dxf.dimse1 == 1 and voda.dxf.dimse2 == 1
                and voda.dxf.dimjust == 1 and voda.dxf.dimtad == 1 and abs(voda.dxf.dimtvp - 0.5) < 1e-12
                and voda.dxf.dimtxsty == "TR_TXT_MALY" and voda.dxf.dimblk.upper() == "_OBLIQUE"
                and annotative(voda), str(voda.dxfattribs()))
    outer = doc.dimstyles.get("TR_VNEJSI")
    suite.check("outer dimension style rounds to 5 without trailing zeros",
                outer.dxf.dimrnd == 5.0 and outer.dxf.dimzin == 8 and abs(outer.dxf.dimgap - 0.63) < 1e-12
                and abs(outer.dxf.dimtxt - 2.0) < 1e-12, str(outer.dxfattribs()))


def test_drawing_prefix(suite, toru, module):
    """A drawing that stores its own prefix, equal to the global one, gets its layers under it."""
    stored = toru.path("prefix_ab.dxf")
    result = toru.run(["-c", '(toru_ulozdox_string "VORKASTEL_PREDPONA" "AB")', "-o", stored], module=module)
    suite.check("prefix stored", result.returncode == 0, result.stdout + result.stderr)
    reg = toru.run_tool(["reg", "set", "HKCU\\Software\\Vorkasteln\\Common", "PREDPONA", "AB"])
    suite.check("global prefix AB", reg.returncode == 0, reg.stdout + reg.stderr)
    out = toru.path("prefix_out.dxf")
    result = toru.run([stored, "-c", '(toru_nastav_hladinu "osy")', "-o", out], module=module)
    suite.check("layer under the drawing's prefix", '"AB_osy"' in result.stdout, result.stdout + result.stderr)
    doc = ezdxf.readfile(out)
    suite.check("AB_osy saved with SV", doc.layers.has_entry("AB_osy")
                and doc.layers.get("AB_osy").dxf.linetype == "SV")


if __name__ == "__main__":
    sys.exit(run_suite("toru-standards-", [test_layers_and_styles, test_drawing_prefix]))
