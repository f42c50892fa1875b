#!/usr/bin/python3
"""End-to-end: the multi-pipe command "mut" in a drawing in metres driven by
`toru run` scripts, the saved drawing read with ezdxf.

Usage: multi_pipe_test.py TORU_BINARY MODULE

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import sys

import ezdxf

from harness import audit_clean, close, run_suite

SV, TUV, CIRK = "ZT-voda_SV", "ZT-voda_TUV", "ZT-voda_CIRK"
TOO_SHORT = "Vytvářený úsek je příliš krátký"

FIRST_LEG = [(SV, (0, 0), (10, 0)), (TUV, (0, 0.1), (10, 0.1)), (CIRK, (0, 0.2), (10, 0.2))]
LEFT_CORNER = [
    (SV, (0, 0), (10, 0)), (TUV, (0, 0.1), (9.9, 0.1)), (CIRK, (0, 0.2), (9.8, 0.2)),
    (SV, (10, 0), (10, 10)), (TUV, (9.9, 0.1), (9.9, 10)), (CIRK, (9.8, 0.2), (9.8, 10)),
]
SWAPPED = [
    (SV, (0, 0), (9.8, 0)), (TUV, (0, 0.1), (9.9, 0.1)), (CIRK, (0, 0.2), (10, 0.2)),
    (CIRK, (10, 0.2), (10, 10)), (TUV, (9.9, 0.1), (9.9, 10)), (SV, (9.8, 0), (9.8, 10)),
]

# name, points and keywords after "mut", the lines expected (drawing order), a text the run shows
CASES = [
    ("straight run with the defaults", ["0,0", "10,0", ""], FIRST_LEG, None),
    ("second leg closes each corner", ["0,0", "10,0", "10,10", ""], LEFT_CORNER, None),
    ("Z restores the first leg", ["0,0", "10,0", "10,10", "Z", ""], FIRST_LEG, None),
    ("swapped leg meets each layer with itself", ["0,0", "10,0", "P", "10,10", ""], SWAPPED, None),
    ("too-short leg is refused", ["0,0", "10,0", "10,0.05", ""], FIRST_LEG, TOO_SHORT),
    ("after a refusal the next point goes on", ["0,0", "10,0", "10,0.05", "10,10", ""], LEFT_CORNER, TOO_SHORT),
]


def lines_of(doc):
    return [(e.dxf.layer, (e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y))
            for e in doc.modelspace().query("LINE")]


def same(got, want):
    return len(got) == len(want) and all(
        g[0] == w[0] and close(g[1], w[1], 1e-9) and close(g[2], w[2], 1e-9) for g, w in zip(got, want))


def run_mut(suite, toru, module, name, steps):
    out = toru.path(name.replace(" ", "_") + ".dxf")
    script = toru.script(name.replace(" ", "_") + ".scr", ["mut", *steps])
    result = toru.run(["--units", "m", "-s", script, "-o", out], module=module)
    suite.check(f"{name}: run ends well", result.returncode == 0, result.stdout + result.stderr)
    if result.returncode != 0:
        return None, result
    ok, report = audit_clean(out)
    suite.check(f"{name}: ezdxf audit finds nothing", ok, report)
    return ezdxf.readfile(out), result


def test_cases(suite, toru, module):
    for name, steps, want, shown in CASES:
        doc, result = run_mut(suite, toru, module, name, steps)
        if doc is None:
            continue
        got = lines_of(doc)
        suite.check(f"{name}: lines", same(got, want), f"got {got}\nwant {want}")
        if shown:
            suite.check(f"{name}: says why", shown in result.stdout, result.stdout)
        else:
            suite.check(f"{name}: no refusal", TOO_SHORT not in result.stdout, result.stdout)


def test_layers_and_settings(suite, toru, module):
    doc, _ = run_mut(suite, toru, module, "settings", ["0,0", "10,0", "P", ""])
    if doc is None:
        return
    for layer in (SV, TUV, CIRK):
        suite.check(f"layer {layer} made from the catalogue",
                    layer in doc.layers and doc.layers.get(layer).description.startswith("TORU_1_"),
                    str([l.dxf.name for l in doc.layers]))
    store = doc.rootdict.get("TORUTILS")
    suite.check("settings stored in TORUTILS", store is not None, str(list(doc.rootdict.keys())))
    if store is None:
        return
    spacing = [v for c, v in store.get("DlgMultiTrubky_ROZTEC").tags if c == 40]
    leading = [v for c, v in store.get("DlgMultiTrubky_TYPVEDENI").tags if c == 90]
    layers = [v for c, v in store.get("DlgMultiTrubky_SEZNAMHLADIN").tags if c == 1]
    suite.check("spacing 0.1 m", len(spacing) == 1 and close(spacing, [0.1]), str(spacing))
    suite.check("leading position 2", leading == [2], str(leading))
    suite.check("layer order after a swap", layers == [CIRK, TUV, SV], str(layers))


if __name__ == "__main__":
    sys.exit(run_suite("toru-mut-", [test_cases, test_layers_and_settings]))
