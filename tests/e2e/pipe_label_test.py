#!/usr/bin/python3
"""End-to-end: the pipe label "ko" in `toru run` on a drawing with one line,
whose stored current material is not in the material database: it is created
from the drawing's values and the typed size takes its nearest profile. The
saved drawing is read with ezdxf.

Usage: pipe_label_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import os
import sys

import ezdxf

from harness import audit_clean, run_suite

MATERIAL = "E2E PE 100 SDR 11"
# The drawing's values of the current material: roughness, PN 16, SDr 11, labels D x t.
STORED = [("CurMat", 1, MATERIAL), ("CurMatDrsnost", 40, 0.007), ("CurMatPN", 90, 3), ("CurMatSDR", 90, 4),
          ("CurMatPop", 90, 1)]


def drawing_with_one_pipe(path):
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4
    doc.modelspace().add_line((0, 0), (100, 0))
    store = doc.rootdict.get_required_dict("TORUTILS")
    for key, code, value in STORED:
        store.add_xrecord("Koty_" + key).reset([(code, value)])
    doc.saveas(path)


def test_one_pipe(suite, toru, module):
    source, out = toru.path("pipe.dxf"), toru.path("labelled.dxf")
    drawing_with_one_pipe(source)
    # "Ne": the stored material is not in the database; do not choose another, create it.
    script = toru.script("ko.scr", ["ko", "Ne", "50,0", "60,30", "105"])
    result = toru.run([source, "-s", script, "-o", out], module=module)
    suite.check("run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return
    suite.check("asks for the pipe with the current material's name",
                f"Vyber první trubku [Materiál], ({MATERIAL}) <Materiál>: " in result.stdout, result.stdout)

    ok, report = audit_clean(out)
    suite.check("ezdxf audit finds nothing", ok, report)
    doc = ezdxf.readfile(out)
    dims = doc.modelspace().query("DIMENSION")
    suite.check("one dimension", len(dims) == 1, str(list(dims)))
    if len(dims) != 1:
        return
    dim = dims[0]
    # SDR 11 profiles: OD 90 (90x8.2), 110 (110x10.0); 105 is nearest to 110.
    suite.check("text of the nearest profile", dim.dxf.text == "110x10.0", dim.dxf.text)
    suite.check("aligned", dim.dimtype == 1, str(dim.dimtype))
    suite.check("layer TU_kóty", dim.dxf.layer == "TU_kóty", dim.dxf.layer)
    suite.check("style TR_VODA1", dim.dxf.dimstyle == "TR_VODA1", dim.dxf.dimstyle)
    suite.check("annotative", dim.has_xdata("AcadAnnotative"))
    points = [tuple(round(c, 9) for c in p) for p in (dim.dxf.defpoint2, dim.dxf.defpoint3, dim.dxf.defpoint)]
    suite.check("across the pipe towards the second point, the text 7 beyond",
                points == [(50, 0, 0), (50, 1.5, 0), (50, 8.5, 0)], str(points))
    suite.check("the dimension's graphics block", dim.dxf.geometry in doc.blocks, dim.dxf.geometry)
    general = os.path.join(toru.folder, "home", "common", "Materialy", "Potrubi_2026.trp")
    suite.check("the created material is written to the general material file", os.path.exists(general))


if __name__ == "__main__":
    sys.exit(run_suite("toru-pipe-label-", [test_one_pipe]))
