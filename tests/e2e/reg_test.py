#!/usr/bin/python3
"""End-to-end: `toru reg` on a temporary TORU_HOME.

Usage: reg_test.py TORU_BINARY

Text and binary values are set, read, listed and deleted through the real binary;
wrong usage exits 2, a missing key or value exits 1; the hive files on disk are
readable UTF-8 text; a damaged hive file is set aside, never overwritten.
"""
import os
import subprocess
import sys
import tempfile

SETTINGS = "HKCU\\Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni"


class Suite:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}\n{detail}")


def main():
    toru = sys.argv[1]
    suite = Suite()
    with tempfile.TemporaryDirectory(prefix="toru-reg-") as home:
        env = dict(os.environ, TORU_HOME=home)

        def reg(*args):
            return subprocess.run([toru, "reg", *args], capture_output=True, text=True, env=env, timeout=60)

        def expect(name, result, code, stdout=None):
            ok = result.returncode == code and (stdout is None or result.stdout == stdout)
            suite.check(name, ok, f"exit {result.returncode}, stdout {result.stdout!r}, stderr {result.stderr!r}")

        # Text values, with Czech letters and a key written in another case.
        expect("set text", reg("set", SETTINGS + "\\", "CurMat", "PE 100 – žluťoučký \"kůň\""), 0, "")
        expect("get text as is", reg("get", SETTINGS.upper(), "curmat"), 0, "PE 100 – žluťoučký \"kůň\"\n")

        # Binary values given as hex, shown as hex bytes.
        expect("set binary", reg("set", SETTINGS, "Glob_prepinace", "--binary", "5801"), 0, "")
        expect("get binary", reg("get", SETTINGS, "Glob_prepinace"), 0, "58 01\n")
        expect("set binary spaced", reg("set", SETTINGS, "CurMatPN", "--binary", "03 00 00 00"), 0)
        expect("get binary spaced", reg("get", SETTINGS, "CurMatPN"), 0, "03 00 00 00\n")

        listed = reg("list", SETTINGS)
        expect("list key", listed, 0)
        suite.check("list shows both values with their types",
                    "    Glob_prepinace    REG_BINARY    58 01\n" in listed.stdout
                    and "    CurMat    REG_SZ    PE 100" in listed.stdout, listed.stdout)
        parent = reg("list", "HKCU\\Software\\Vorkasteln\\Tarbenovy Vuvazoz")
        suite.check("list shows subkeys", parent.returncode == 0 and SETTINGS.split("\\")[-1] + "\\\n" in parent.stdout,
                    parent.stdout)
        expect("list hives", reg("list"), 0, "HKLM\\\nHKCU\\\n")

        # A fresh home got its installation values in the machine hive.
        install = reg("get", "HKLM\\Software\\Vorkasteln\\Tarbenovy Vuvazoz", "DataPath")
        expect("installation value seeded", install, 0, os.path.join(os.path.abspath(home), "data") + "/\n")
        suite.check("writable folders made", all(os.path.isdir(os.path.join(home, *p))
                                                 for p in (("data",), ("common", "LIN"), ("common", "Materialy"))))

        # The files are readable text.
        user_file = os.path.join(home, "registry", "user.reg")
        with open(user_file, encoding="utf-8") as f:
            text = f.read()
        suite.check("user hive is readable text",
                    "[HKEY_CURRENT_USER\\Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni]" in text
                    and '"Glob_prepinace"=hex:58,01' in text
                    and '"CurMat"="PE 100 – žluťoučký \\"kůň\\""' in text, text)
        suite.check("no temporary file left", not os.path.exists(user_file + ".tmp"))

        # Deleting.
        expect("delete value", reg("delete", SETTINGS, "CurMatPN"), 0, "")
        expect("deleted value missing", reg("get", SETTINGS, "CurMatPN"), 1, "")
        expect("delete missing value", reg("delete", SETTINGS, "CurMatPN"), 1)
        expect("delete key", reg("delete", "HKCU\\Software\\Vorkasteln"), 0)
        expect("deleted subkey missing", reg("list", SETTINGS), 1, "")

        # Missing keys and values: 1.
        expect("get in missing key", reg("get", "HKCU\\Software\\Nikde", "x"), 1, "")
        expect("list missing key", reg("list", "HKLM\\Software\\Nikde"), 1, "")
        expect("delete missing key", reg("delete", "HKLM\\Software\\Nikde"), 1)

        # Wrong usage: 2.
        for name, args in [
            ("no subcommand", []),
            ("unknown subcommand", ["copy", SETTINGS]),
            ("unknown hive", ["get", "HKCR\\Software", "x"]),
            ("get without name", ["get", SETTINGS]),
            ("set without value", ["set", SETTINGS, "x"]),
            ("odd hex", ["set", SETTINGS, "x", "--binary", "581"]),
            ("not hex", ["set", SETTINGS, "x", "--binary", "zz"]),
            ("empty key name", ["set", "HKCU\\A\\\\B", "x", "y"]),
            ("too many args", ["list", SETTINGS, "extra"]),
            ("whole hive", ["delete", "HKCU"]),
        ]:
            result = reg(*args)
            expect("usage: " + name, result, 2)
            suite.check("usage message: " + name, "usage" in result.stderr, result.stderr)

        # A damaged hive is set aside with a warning naming the line; the store goes on.
        with open(user_file, "w", encoding="utf-8") as f:
            f.write("[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\"\n\"c\"=nonsense\n")
        damaged = reg("set", "HKCU\\A", "n", "v")
        suite.check("damaged file: warning names the line",
                    damaged.returncode == 0 and "user.reg:3:" in damaged.stderr, damaged.stderr)
        with open(user_file + ".bad", encoding="utf-8") as f:
            suite.check("damaged file kept as .bad", "nonsense" in f.read())
        expect("store goes on after a damaged file", reg("get", "HKCU\\A", "n"), 0, "v\n")

        # A store that cannot be written: 1.
        blocked = os.path.join(home, "blocked")
        with open(blocked, "w") as f:
            f.write("a file where the home should be")
        result = subprocess.run([toru, "reg", "set", "HKCU\\A", "n", "v"], capture_output=True, text=True,
                                env=dict(env, TORU_HOME=blocked), timeout=60)
        suite.check("unwritable store exits 1", result.returncode == 1, result.stderr)

    print(f"{suite.passed} passed, {suite.failed} failed")
    return 0 if suite.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
