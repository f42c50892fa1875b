#!/usr/bin/python3
"""End-to-end: `cmake --install BUILD --prefix DIR` into a temporary prefix, then the
installed toru, started from an unrelated folder with a fresh TORU_HOME and no
TORU_MODULE, loads the module installed beside it and makes a standard layer with
its linetype from the installed data; the installation values point into the prefix.

Usage: install_test.py TORU_BINARY BUILD_DIR (the binary of that build; the installed one is run)
"""
import os
import subprocess
import sys

import ezdxf

from harness import audit_clean, run_suite

INSTALLED_FILES = ["bin/toru", "bin/TorUtility_Bcs_2022_x64.brx", "share/toru/data/LIN/TR_IS.lin",
                   "share/toru/data/LIN/TR_IS.shx", "share/toru/data/LIN/TR_zakladni_cary.lin",
                   "share/toru/data/Materialy/Potrubi_std_2026.trp", "share/toru/data/BLOKY/tr_kacena.dxf",
                   "share/toru/data/TR_prevodLT.tru"]


def test_installed_toru(suite, toru, build):
    prefix = toru.path("prefix")
    result = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True,
                            timeout=300)
    suite.check("cmake --install ends well", result.returncode == 0, result.stdout + result.stderr)
    for name in INSTALLED_FILES:
        suite.check(f"installed {name}", os.path.isfile(os.path.join(prefix, name)))
    if result.returncode != 0:
        return
    installed = os.path.join(prefix, "bin", "toru")
    work = toru.path("work")
    os.makedirs(work)
    env = {k: v for k, v in os.environ.items() if k not in ("TORU_MODULE", "LD_LIBRARY_PATH")}
    env["TORU_HOME"] = toru.path("home")

    def tool(*args):
        return subprocess.run([installed, *args], capture_output=True, text=True, cwd=work, env=env, timeout=120)

    out = os.path.join(work, "layer.dxf")
    result = tool("run", "--units", "mm", "-c", '(toru_nastav_hladinu "ZT-voda_SV")', "-o", out)
    suite.check("installed toru runs", result.returncode == 0, result.stdout + result.stderr)
    suite.check("the installed module is loaded", "Úspěšně načteny Tarbenovy Vuvazoz" in result.stdout, result.stdout)
    if result.returncode != 0:
        return
    doc = ezdxf.readfile(out)
    layer = doc.layers.get("TU_ZT-voda_SV") if doc.layers.has_entry("TU_ZT-voda_SV") else None
    suite.check("the standard layer is made", layer is not None)
    suite.check("with the linetype SV from the installed linetype file",
                layer is not None and layer.dxf.linetype == "SV" and doc.linetypes.has_entry("SV"))
    ok, report = audit_clean(out)
    suite.check("the drawing audits clean", ok, report)
    # The delivered data is the installed copy, not the source tree's.
    data = os.path.realpath(os.path.join(prefix, "share", "toru", "data")) + "/"
    for key, name in [("HKLM\\Software\\Vorkasteln\\Tarbenovy Vuvazoz\\", "InstallPath"),
                      ("HKLM\\Software\\Vorkasteln\\", "CommonInstallPath")]:
        value = tool("reg", "get", key, name).stdout.strip()
        suite.check(f"{name} is the installed data folder", os.path.realpath(value) + "/" == data, value)
    # The material file of a fresh TORU_HOME is made from the installed standard file.
    materials = tool("materials", "list")
    suite.check("the installed standard materials are read",
                materials.returncode == 0 and "PPR3, PN 16\t" in materials.stdout, materials.stdout + materials.stderr)


if __name__ == "__main__":
    sys.exit(run_suite("toru-install-", [test_installed_toru]))
