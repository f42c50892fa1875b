"""Shared pieces of the end-to-end tests: a suite that counts checks, a `toru`
runner with its own TORU_HOME, and ezdxf helpers."""
import os
import shutil
import subprocess
import sys
import tempfile

PYTHON = "/usr/bin/python3"
AUDIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ezdxf_audit.py")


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


class Toru:
    def __init__(self, binary, folder):
        self.binary = binary
        self.folder = folder
        self.env = dict(os.environ, TORU_HOME=os.path.join(folder, "home"), TORU_MODULE="")

    def run(self, args, stdin=None, module=None, env=None):
        environment = dict(self.env, **(env or {}))
        if module is not None:
            environment["TORU_MODULE"] = module
        return subprocess.run([self.binary, "run", *args], input=stdin, capture_output=True, text=True,
                              cwd=self.folder, env=environment, timeout=120)

    def run_tool(self, args):
        """Another subcommand of the tool (`reg`, `info`) with the same TORU_HOME."""
        return subprocess.run([self.binary, *args], capture_output=True, text=True, cwd=self.folder, env=self.env,
                              timeout=120)

    def script(self, name, lines):
        path = os.path.join(self.folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def path(self, name):
        return os.path.join(self.folder, name)


def close(a, b, tolerance=1e-9):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def audit_clean(path):
    result = subprocess.run([PYTHON, AUDIT, path], capture_output=True, text=True)
    return result.returncode == 0, result.stdout + result.stderr


def run_suite(prefix, tests):
    """Runs each test(suite, toru, *arguments) in a fresh temporary folder with the
    program and further arguments from the command line; prints the tally and
    answers the exit status."""
    binary, extra = sys.argv[1], sys.argv[2:]
    folder = tempfile.mkdtemp(prefix=prefix)
    suite = Suite()
    try:
        toru = Toru(binary, folder)
        for test in tests:
            test(suite, toru, *extra)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{suite.passed} passed, {suite.failed} failed")
    return 1 if suite.failed else 0
