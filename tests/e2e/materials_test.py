#!/usr/bin/python3
"""End-to-end: `toru materials` on a temporary TORU_HOME.

Usage: materials_test.py TORU_BINARY

The general file is made from the delivered standard file on first use; export then
import gives back the same file byte for byte; an edited JSON file changes what list
and show print; unknown materials, bad JSON and missing or damaged files end with
status 1 and a message, wrong usage with 2, and a refused import leaves the file alone.

Ends with "N passed, N failed"; the exit status is 1 when a check failed.
"""
import json
import os
import sys

from harness import run_suite

PPR16_LABELS = ["16x2.2", "20x2.8", "25x3.5", "32x4.4", "40x5.5", "50x6.9", "63x8.6", "75x10.3", "90x12.3",
                "110x15.1", "125x17.1"]


def materials(toru, *args):
    return toru.run_tool(["materials", *args])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def general_file(toru):
    return os.path.join(toru.env["TORU_HOME"], "common", "Materialy", "Potrubi_2026.trp")


def standard_file(toru):
    # The staged data beside the built program: <build>/bin/toru -> <build>/share/toru/data.
    build = os.path.dirname(os.path.dirname(os.path.abspath(toru.binary)))
    return os.path.join(build, "share", "toru", "data", "Materialy", "Potrubi_std_2026.trp")


def test_round_trip_of_the_general_file(suite, toru):
    listed = materials(toru, "list")
    suite.check("list on a fresh home", listed.returncode == 0, listed.stderr)
    general = general_file(toru)
    suite.check("the general file is the standard file", os.path.exists(general)
                and read(general) == read(standard_file(toru)))
    before = read(general)

    out = toru.path("all.json")
    exported = materials(toru, "export", out)
    suite.check("export", exported.returncode == 0, exported.stderr)
    with open(out, encoding="utf-8") as f:
        document = json.load(f)
    names = [m["nazev"] for m in document["materialy"]]
    suite.check("list names every exported material first on its line",
                [line.split("\t")[0] for line in listed.stdout.splitlines()] == names, listed.stdout)

    imported = materials(toru, "import", out)
    suite.check("import", imported.returncode == 0, imported.stderr)
    suite.check("export then import gives back the same file", read(general) == before)


def test_show(suite, toru):
    shown = materials(toru, "show", "PPR3, PN 16")
    suite.check("show", shown.returncode == 0, shown.stderr)
    lines = shown.stdout.splitlines()
    suite.check("show names the material", "nazev: PPR3, PN 16" in lines and "SDR: SDr 7.4" in lines, shown.stdout)
    labels = [line.split("\t")[0] for line in lines if "\t" in line]
    suite.check("one line per profile beginning with its label", labels == PPR16_LABELS, shown.stdout)
    steel = materials(toru, "show", "Ocel závitová").stdout.splitlines()
    suite.check("a DN material's profiles are labelled by DN",
                [line.split("\t")[0] for line in steel if "\t" in line][:3] == ["DN 8", "DN 10", "DN 15"], steel)


def test_edited_json_with_file_option(suite, toru):
    source = toru.path("source.trp")
    with open(source, "wb") as f:
        f.write(read(standard_file(toru)))
    out = toru.path("edit.json")
    suite.check("export --file", materials(toru, "export", out, "--file", source).returncode == 0)
    with open(out, encoding="utf-8") as f:
        document = json.load(f)
    document["materialy"] = [m for m in document["materialy"] if m["nazev"] != "Měď"]
    ppr = next(m for m in document["materialy"] if m["nazev"] == "PPR3, PN 16")
    ppr["profily"][1]["s"] = 3.0
    ppr["vyrobce"] = "Výrobce a.s."
    with open(out, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)

    target = toru.path("edited.trp")
    result = materials(toru, "import", out, "--file", target)
    suite.check("import --file", result.returncode == 0, result.stderr)
    listed = materials(toru, "list", "--file", target).stdout
    suite.check("a removed material is gone", "Měď" not in listed and "PPR3, PN 16" in listed, listed)
    shown = materials(toru, "show", "PPR3, PN 16", "--file", target).stdout
    suite.check("an edited wall changes the label", "\n20x3.0\t" in shown and "vyrobce: Výrobce a.s." in shown, shown)
    suite.check("the general file is not touched", not os.path.exists(general_file(toru))
                or read(general_file(toru)) == read(standard_file(toru)))


def test_errors(suite, toru):
    def expect(name, result, code, message):
        suite.check(name, result.returncode == code and message in result.stderr,
                    f"exit {result.returncode}, stderr {result.stderr!r}")

    materials(toru, "list")
    before = read(general_file(toru))
    expect("unknown material", materials(toru, "show", "Olovo"), 1, 'no material named "Olovo"')

    bad = toru.path("bad.json")
    with open(bad, "w", encoding="utf-8") as f:
        f.write('{\n  "format": "toru-materialy",\n  "verze": 1\n  "materialy": []\n}\n')
    expect("bad JSON names its line", materials(toru, "import", bad), 1, "řádku 4")
    refused = toru.path("refused.json")
    with open(refused, "w", encoding="utf-8") as f:
        json.dump({"format": "toru-materialy", "verze": 1, "materialy": [
            {"nazev": "X", "PN": "PN 20", "SDR": "---", "drsnost": 0.01, "profily": []}]}, f)
    expect("a label outside the PN table", materials(toru, "import", refused), 1, '"PN 20"')
    suite.check("a refused import leaves the general file", read(general_file(toru)) == before)

    expect("missing JSON file", materials(toru, "import", toru.path("none.json")), 1, "cannot open")
    expect("missing material file", materials(toru, "list", "--file", toru.path("none.trp")), 1, "cannot open")
    damaged = toru.path("damaged.trp")
    with open(damaged, "wb") as f:
        f.write(before[:len(before) // 2])
    expect("damaged material file", materials(toru, "list", "--file", damaged), 1, "cannot read")
    expect("unknown subcommand", materials(toru, "drop"), 2, "unknown subcommand")
    expect("show without a name", materials(toru, "show"), 2, "wrong number of arguments")


if __name__ == "__main__":
    sys.exit(run_suite("toru-materials-", [test_round_trip_of_the_general_file, test_show,
                                           test_edited_json_with_file_option, test_errors]))
