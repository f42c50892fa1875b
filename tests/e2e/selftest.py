#!/usr/bin/python3
"""Self-test of the e2e tools: fixtures compare equal to themselves, every deliberate
damage is reported, and the audit accepts the fixtures and rejects the bad files.

Usage: /usr/bin/python3 selftest.py
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import ezdxf

HERE = Path(__file__).resolve().parent
PY = "/usr/bin/python3"


def tool(script: str, *args) -> subprocess.CompletedProcess:
    return subprocess.run([PY, str(HERE / script), *map(str, args)],
                          capture_output=True, text=True)


def first(doc, dxftype: str, layout=None):
    return (layout or doc.modelspace()).query(dxftype)[0]


# ezdxf edits: (name, fixture, edit(doc), expected line fragment, extra compare options)
# An ezdxf load resets $TDCREATE, so header differences are not checked for these.
EDITS = [
    ("deleted entity", "full_r2018", lambda d: d.modelspace().delete_entity(first(d, "ARC")),
     "ARC #A6: missing in B"),
    ("layer colour", "full_r2018", lambda d: setattr(d.layers.get("TU_RED"), "color", 4),
     "LAYER 'TU_RED': color 1 != 4"),
    ("XDATA value", "full_r2018",
     lambda d: d.entitydb["D9"].set_xdata("TORU_TEST", [(1000, "popis – čára"), (1040, 3.5)]),
     "XDATA TORU_TEST: tag 2 (1040, 3.14159265358979) != (1040, 3.5)"),
    ("layer description", "full_r2018",
     lambda d: setattr(d.layers.get("TU_kóty_výškové"), "description", "jiný popis"),
     "XDATA AcAecLayerStandard"),
    ("MTEXT text", "full_r2018",
     lambda d: setattr(first(d, "MTEXT"), "text", first(d, "MTEXT").text.replace("kůň", "kun", 1)),
     "MTEXT #BB: text"),
    ("XRECORD value", "full_r2018",
     lambda d: d.rootdict["TORUTILS"]["CISLA"].tags.__setitem__(1, ezdxf.lldxf.types.DXFTag(40, -1.25e-6)),
     "XRECORD #DF /TORUTILS/CISLA: tag 1 (40, -1.25e-07) != (40, -1.25e-06)"),
    ("nested XRECORD", "full_r2018",
     lambda d: d.rootdict["TORUTILS"]["VNORENY"]["HLOUBKA"].reset([(1, "úroveň 2")]),
     "2 tags != 1 tags"),
    ("dictionary key", "full_r2018", lambda d: d.rootdict["TORUTILS"].discard("TEXTY"),
     "/TORUTILS: key 'TEXTY' missing in B"),
    ("extension dictionary", "full_r2018", lambda d: d.entitydb["DA"].discard_extension_dict(),
     "CIRCLE #DA: extension dictionary"),
    ("LWPOLYLINE bulge", "full_r2018",
     lambda d: first(d, "LWPOLYLINE").__setitem__(1, (10, 0, 0.5, 1.0, 0.5)),
     "LWPOLYLINE #AC: vertex 1"),
    ("POLYLINE vertex", "full_r2018",
     lambda d: setattr(first(d, "POLYLINE").vertices[2].dxf, "location", (10, 0, 4.25)),
     "VERTEX"),
    ("ATTRIB value", "full_r2018",
     lambda d: setattr(first(d, "INSERT").get_attrib("CISLO").dxf, "text", "71"),
     "tag='CISLO': text '17' != '71'"),
    ("HATCH path", "full_r2018", lambda d: first(d, "HATCH").paths.clear(),
     "HATCH #BC: 2 boundary paths != 0"),
    ("HATCH edge radius", "full_r2018",
     lambda d: setattr(first(d, "HATCH").paths[1].edges[1], "radius", 3.5),
     "HATCH #BC data: tag"),
    ("SPLINE control point", "full_r2018",
     lambda d: d.entitydb["A9"].control_points.__setitem__(2, (15, 36, 0)),
     "SPLINE #A9: control_points"),
    ("MULTILEADER text", "full_r2018",
     lambda d: setattr(first(d, "MULTILEADER").context.mtext, "default_content", "jiný"),
     "MULTILEADER #D8 data"),
    ("paper space entity", "full_r2018",
     lambda d: d.layout("Layout1").delete_entity(first(d, "TEXT", d.layout("Layout1"))),
     "TEXT #"),
    ("added entity", "full_r2018", lambda d: d.modelspace().add_point((1, 2)), "added in B"),
    ("added table record", "full_r2018", lambda d: d.layers.add("NOVA"), "LAYER 'NOVA': added in B"),
    ("R12 text", "legacy_r12",
     lambda d: setattr(first(d, "TEXT").dxf, "text", "Půdorys – patro"), "TEXT: text"),
    ("R12 deleted entity", "legacy_r12", lambda d: d.modelspace().delete_entity(first(d, "CIRCLE")),
     "layout 'Model': 8 entities != 7 entities"),
    ("R2000 nested insert", "blocks_r2000",
     lambda d: setattr(first(d, "INSERT", d.blocks.get("VNEJSI")).dxf, "rotation", 45),
     "rotation 90.0 != 45.0"),
]

# Edits that must not be reported (with the given options).
HARMLESS = [
    ("ezdxf re-save", "full_r2018", lambda d: None, []),
    ("ezdxf re-save R2000", "blocks_r2000", lambda d: None, []),
    ("ezdxf re-save R12", "legacy_r12", lambda d: None, []),
    ("relative change 1e-12", "full_r2018",
     lambda d: setattr(first(d, "CIRCLE").dxf, "radius", 12.5 * (1 + 1e-12)), []),
    ("added entity allowed", "full_r2018", lambda d: d.modelspace().add_point((1, 2)),
     ["--allow-extra"]),
    ("added object", "full_r2018", lambda d: d.rootdict.add_new_dict("NOVY"), []),
]


def raw(fixture: str, pattern: str, new: str, encoding: str = None):
    """Raw text edit (first regex match) of a fixture, for damage ezdxf would not write."""
    def edit(text: str) -> str:
        text, n = re.subn(pattern, new, text, count=1)
        assert n == 1, pattern
        return text
    return fixture, edit, encoding


# Raw edits: (name, (fixture, edit, write encoding), expected fragment, expected exit code)
RAW = [
    ("header variable", raw("full_r2018", r"\$INSUNITS\n 70\n4\n", "$INSUNITS\n 70\n6\n"),
     "header $INSUNITS 4 != 6", 1),
    ("lower $HANDSEED", raw("blocks_r2000", r"\$HANDSEED\n  5\n\w+\n", "$HANDSEED\n  5\n1\n"),
     "header $HANDSEED", 1),
    ("wrong owner", raw("full_r2018", r"ARC\n  5\nA6\n330\n17\n", "ARC\n  5\nA6\n330\n1F\n"),
     "ARC #A6: owner written as #1F, A has #17", 1),
    ("R12 written as UTF-8", raw("legacy_r12", "ANSI_1250", "ANSI_1250", encoding="utf-8"),
     "POPISY", 1),
    ("R2018 not UTF-8", raw("full_r2018", "AC1032", "AC1032", encoding="cp1250"),
     "cannot read", 2),
]


def main() -> int:
    passed = failed = 0

    def check(name: str, ok: bool, detail: str = "") -> None:
        nonlocal passed, failed
        passed, failed = passed + ok, failed + (not ok)
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else "\n" + detail))

    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        made = tool("make_fixtures.py", tmp)
        check("make_fixtures", made.returncode == 0, made.stderr)
        encodings = {"full_r2018": "utf-8", "blocks_r2000": "cp1252", "legacy_r12": "cp1250"}

        for fixture in encodings:
            path = tmp / f"{fixture}.dxf"
            res = tool("dxf_compare.py", path, path)
            check(f"{fixture} equals itself", res.stdout == "same\n", res.stdout)
            res = tool("ezdxf_audit.py", "--strict-fixes", path)
            check(f"{fixture} passes audit", res.returncode == 0, res.stdout)
        for bad in sorted((tmp / "bad").iterdir()):
            res = tool("ezdxf_audit.py", bad)
            check(f"audit rejects bad/{bad.name}", res.returncode == 1, res.stdout + res.stderr)
            res = tool("dxf_compare.py", tmp / "full_r2018.dxf", bad)
            check(f"compare rejects bad/{bad.name}", res.returncode != 0, res.stdout)

        def edited(name: str, fixture: str, edit) -> Path:
            doc = ezdxf.readfile(tmp / f"{fixture}.dxf")
            edit(doc)
            out = tmp / f"edit_{name.replace(' ', '_')}.dxf"
            doc.saveas(out)
            return out

        for name, fixture, edit, expected in EDITS:
            out = edited(name, fixture, edit)
            res = tool("dxf_compare.py", "--ignore-header", tmp / f"{fixture}.dxf", out)
            check(f"reports {name}", res.returncode == 1 and expected in res.stdout,
                  f"expected {expected!r}, got rc={res.returncode}:\n{res.stdout}{res.stderr}")
        for name, fixture, edit, options in HARMLESS:
            out = edited(name, fixture, edit)
            res = tool("dxf_compare.py", "--ignore-header", *options, tmp / f"{fixture}.dxf", out)
            check(f"accepts {name}", res.stdout == "same\n", res.stdout + res.stderr)
        for name, (fixture, edit, encoding), expected, code in RAW:
            src = tmp / f"{fixture}.dxf"
            enc = encodings[fixture]
            out = tmp / f"raw_{name.replace(' ', '_')}.dxf"
            out.write_text(edit(src.read_text(encoding=enc)), encoding=encoding or enc)
            res = tool("dxf_compare.py", src, out)
            check(f"reports {name}", res.returncode == code and expected in res.stdout,
                  f"expected {expected!r} and exit {code}, got rc={res.returncode}:\n{res.stdout}")

    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
