#!/usr/bin/python3
"""End-to-end: saves that fail leave the previous file whole and tell the user.

Usage: fault_test.py TORU_BINARY

A drawing saved into a folder that cannot be written (a path whose parent is a
regular file, which stops root too; a read-only folder when not root), a save
that runs out of space (its temporary file leads to /dev/full), a save killed
half-way (its temporary file is a pipe the test stops reading), and a registry
save that runs out of space: each time the previous drawing or hive file is byte
for byte what it was, the user gets the reason, and a later save works.
"""
import fcntl
import os
import signal
import subprocess
import sys
import time

from harness import audit_clean, run_suite

# A line drawn by the host's own command; the second line changes the drawing.
FIRST = ["-c", "LINE", "-c", "0,0", "-c", "1000,0", "-c", ""]
SECOND = ["-c", "LINE", "-c", "0,500", "-c", "1000,500", "-c", ""]
F_SETPIPE_SZ = 1031  # Linux fcntl: the capacity of a pipe
SETTINGS = "HKCU\\Software\\Vorkasteln\\Tarbenovy Vuvazoz\\Nastaveni"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def remove_link(path):
    """The failed save may have removed its temporary name already."""
    if os.path.islink(path):
        os.remove(path)


def previous_drawing(toru, name):
    """A saved drawing, and its bytes."""
    path = toru.path(name)
    result = toru.run([*FIRST, "-o", path])
    assert result.returncode == 0, result.stderr
    return path, read(path)


def test_unwritable_folder(suite, toru):
    with open(toru.path("plain_file"), "w") as f:
        f.write("not a folder\n")
    targets = [toru.path("plain_file/out.dxf")]
    if os.geteuid() != 0:  # root writes into a read-only folder anyway
        os.makedirs(toru.path("read_only"))
        os.chmod(toru.path("read_only"), 0o555)
        targets.append(toru.path("read_only/out.dxf"))
    for target in targets:
        result = toru.run([*FIRST, "-o", target])
        suite.check(f"-o into an unwritable folder exits 1 and names it ({target})",
                    result.returncode == 1 and target in result.stderr and not os.path.exists(target),
                    f"exit {result.returncode}\n{result.stderr}")
        # SAVE in a script: the user is told and the script goes on.
        result = toru.run(["-c", "SAVE", "-c", target, "-c", "SAVE", "-c", toru.path("after.dxf")])
        suite.check(f"SAVE into an unwritable folder tells the user and the next SAVE works ({target})",
                    result.returncode == 0 and f'Cannot save "{target}"' in result.stdout
                    and os.path.exists(toru.path("after.dxf")), result.stdout + result.stderr)


def test_disk_full(suite, toru):
    path, before = previous_drawing(toru, "full.dxf")
    os.symlink("/dev/full", path + ".toru-tmp")  # what a full disk answers to every write
    result = toru.run(["-c", "OPEN", "-c", path, *SECOND, "-c", "SAVE", "-c", path, "-c", "QUIT"])
    told = f'Cannot save "{path}"' in result.stdout and "space" in result.stdout
    suite.check("a save onto a full disk tells the user", told, result.stdout + result.stderr)
    suite.check("... and the previous drawing stays whole", read(path) == before)
    os.symlink("/dev/full", path + ".toru-tmp")  # the failed save removed its temporary name
    result = toru.run([path, *SECOND, "-o", path])
    suite.check("-o onto a full disk exits 1 with the reason, the previous drawing whole",
                result.returncode == 1 and "space" in result.stderr and read(path) == before,
                f"exit {result.returncode}\n{result.stderr}")
    remove_link(path + ".toru-tmp")
    result = toru.run([path, *SECOND, "-o", path])
    clean, report = audit_clean(path)
    suite.check("with space again the save works", result.returncode == 0 and read(path) != before and clean,
                result.stderr + report)


def test_interrupted_save(suite, toru):
    path, before = previous_drawing(toru, "killed.dxf")
    temporary = path + ".toru-tmp"
    os.mkfifo(temporary)
    # The save writes into a pipe of one page that the test stops reading: it blocks half-way and is killed there.
    pipe = os.open(temporary, os.O_RDONLY | os.O_NONBLOCK)
    fcntl.fcntl(pipe, F_SETPIPE_SZ, 4096)
    process = subprocess.Popen([toru.binary, "run", path, *SECOND, "-o", path], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=toru.env, cwd=toru.folder)
    started = b""
    while len(started) < 4096 and process.poll() is None:
        try:
            chunk = os.read(pipe, 4096 - len(started))
        except BlockingIOError:
            chunk = b""
        if not chunk:
            time.sleep(0.01)  # the writer has not come yet
        started += chunk
    process.kill()
    process.wait(timeout=60)
    os.close(pipe)
    suite.check("a save was killed half-way", process.returncode == -signal.SIGKILL
                and started.startswith(b"  0\nSECTION"), f"exit {process.returncode}, {started[:40]!r}")
    suite.check("... and the previous drawing stays whole", read(path) == before)
    # What an interrupted save leaves behind: a partly written temporary file.
    os.remove(temporary)
    with open(temporary, "wb") as f:
        f.write(started)
    result = toru.run([path, *SECOND, "-o", path])
    clean, report = audit_clean(path)
    suite.check("a leftover of an interrupted save does not stop the next one",
                result.returncode == 0 and clean and read(path) != before and not os.path.exists(temporary),
                result.stderr + report)


def test_registry_disk_full(suite, toru):
    reg = lambda *args: toru.run_tool(["reg", *args])
    assert reg("set", SETTINGS, "CurMat", "PE 100").returncode == 0
    hive = os.path.join(toru.env["TORU_HOME"], "registry", "user.reg")
    before = read(hive)
    os.symlink("/dev/full", hive + ".tmp")
    result = reg("set", SETTINGS, "CurMat", "PVC 110")
    suite.check("a registry save onto a full disk fails with the reason",
                result.returncode != 0 and "user.reg" in result.stderr and "space" in result.stderr,
                f"exit {result.returncode}\n{result.stderr}")
    suite.check("... and the previous registry file stays whole", read(hive) == before)
    remove_link(hive + ".tmp")
    suite.check("with space again the value is saved", reg("set", SETTINGS, "CurMat", "PVC 110").returncode == 0
                and reg("get", SETTINGS, "CurMat").stdout == "PVC 110\n")


if __name__ == "__main__":
    sys.exit(run_suite("toru-fault-", [test_unwritable_folder, test_disk_full, test_interrupted_save,
                                       test_registry_disk_full]))
