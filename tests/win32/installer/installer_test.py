#!/usr/bin/python3
"""The Windows installer in a fresh 64-bit Wine prefix, silently, and its uninstaller.

A new prefix of 64-bit Windows (code page 932) is made; its registry is exported and its
files listed. The installer runs with /S; afterwards the programs, both codec DLLs, the
Start-menu entry and the entry in the list of programs are there, the installed qgf.exe
converts, and the WIC client of each width (tests/win32/wic/wic_client.cpp) reads QGF
through the installed, registered codec with the viewer's pixels. The uninstaller runs
with /S; afterwards the registry and the files are as before the install.

    installer_test.py WINE_RUN SETUP.exe CLIENT32 CLIENT64 WRITE_QGF_KINDS WORK
"""
import difflib
import os
import shutil
import subprocess
import sys
import time

WINE_RUN, SETUP, CLIENT32, CLIENT64, WRITE_KINDS, WORK = sys.argv[1:7]
PREFIX_BASE = os.path.join(WORK, "prefix")
PREFIX = PREFIX_BASE + "64-headless"
INSTALLED = os.path.join(PREFIX, "drive_c", "Program Files (x86)", "Amber Quill View")
MENU_ENTRY = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs", "Amber Quill View.lnk")
UNINSTALL_KEY = "\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AmberQuillView]"
# What Wine rewrites in a prefix whatever runs in it: the session's devices and counters.
VOLATILE_KEYS = ("\\DynData", "\\PerfData", "HARDWARE\\DEVICEMAP", "MountedDevices",
                 "\\Control\\Video\\", "\\Volatile Environment", "Software\\Wine\\Temporary",
                 "\\Control\\Session Manager\\Environment]",
                 # The devices that a start of the prefix finds and dates anew.
                 "CurrentControlSet\\Control\\Class\\", "CurrentControlSet\\Enum\\")
results = []


def wine(*args, cwd=None, timeout=240):
    # Without Wine's menu builder, which would copy the Start-menu entry into the desktop's
    # own menus outside the prefix.
    env = dict(os.environ, AQ_WINEPREFIX=PREFIX_BASE, AQ_WINE_ARCH="win64", AQ_WINE_GRAPHICS="null",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    return subprocess.run(["bash", WINE_RUN] + list(args), cwd=cwd, env=env, capture_output=True,
                          timeout=timeout)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def registry(name):
    path = os.path.join(WORK, name)
    wine("regedit", "/E", windows_path(path))
    with open(path, "rb") as f:
        lines = f.read().decode("utf-16", "replace").splitlines()
    kept, skipping = [], False
    for line in lines:
        if line.startswith("["):
            skipping = any(part in line for part in VOLATILE_KEYS)
        if not skipping:
            kept.append(line)
    return kept


def files():
    """Every file and folder of the prefix's drive C, but Wine's own temporary folders."""
    found = set()
    root = os.path.join(PREFIX, "drive_c")
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def check(name, problems):
    results.append(not problems)
    print(("FAILED " if problems else "ok     ") + name)
    for problem in problems[:20]:
        print("    " + problem)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "kinds"))
    made = wine("--prepare")
    if made.returncode != 0:
        print(made.stderr.decode(errors="replace"))
        print("0 passed, 1 failed")
        return 1
    wine("--start-server")
    try:
        run(made)
    finally:
        wine("--stop-server")
    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    if passed == len(results):
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if passed == len(results) else 1


def run(_):
    subprocess.run([WRITE_KINDS, os.path.join(WORK, "kinds")], check=True)
    kinds = sorted("kinds/" + n for n in os.listdir(os.path.join(WORK, "kinds"))
                   if n.endswith(".QGF") and ("interlaced" in n or "tRNS" in n))
    registry_before = registry("before.reg")
    files_before = files()

    started = time.monotonic()
    installed = wine(windows_path(SETUP), "/S")
    seconds = time.monotonic() - started
    expected = ["aqview.exe", "qgf.exe", "qgf_wic.dll", "x64/qgf_wic.dll", "uninstall.exe",
                "LICENSE.txt"]
    problems = [] if installed.returncode == 0 else [f"the installer ended with {installed.returncode}"]
    problems += [f"not installed: {name}" for name in expected
                 if not os.path.isfile(os.path.join(INSTALLED, name))]
    if not os.path.isfile(MENU_ENTRY):
        problems.append("no Start-menu entry")
    registry_installed = registry("installed.reg")
    if not any(line.endswith(UNINSTALL_KEY) for line in registry_installed):
        problems.append("no entry in the list of programs")
    if '"QuietUninstallString"="\\"C:\\\\Program Files (x86)\\\\Amber Quill View\\\\uninstall.exe\\" /S"' \
            not in registry_installed:
        problems.append("the list of programs has no silent uninstall")
    check(f"the installer installs silently ({seconds:.1f} s): the programs, both codecs, "
          "the Start-menu entry, the entry in the list of programs", problems)

    converted = wine(os.path.join(INSTALLED, "qgf.exe"), "bmp", "-o", "ref", *kinds, cwd=WORK)
    pairs = []
    for kind in kinds:
        pairs += [kind, "ref/" + os.path.basename(kind)[:-4] + ".BMP"]
    problems = [] if converted.returncode == 0 else [
        "the installed qgf.exe: " + converted.stderr.decode("cp932", "replace")]
    for width, client in (("32-bit", CLIENT32), ("64-bit", CLIENT64)):
        read = wine(windows_path(client), *pairs, cwd=WORK)
        if read.returncode != 0:
            problems.append(f"{width}: " + read.stdout.decode("cp932", "replace")[:400])
    check("after the install, programs of both widths read QGF through the installed codec "
          "with the viewer's pixels", problems)

    wine(os.path.join(INSTALLED, "uninstall.exe"), "/S")
    # The uninstaller goes on from a copy of itself in the temporary folder, so that it can
    # remove its own file: the run ends when the entry in the list of programs is gone.
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and os.path.exists(os.path.join(INSTALLED, "uninstall.exe")):
        time.sleep(0.2)
    time.sleep(2)
    # Its copy can remove itself only at the next start of Windows, which it asks for (a
    # pending rename to nothing): the prefix is started again, as the system would be.
    wine("--stop-server")
    restarted = wine("wineboot", "--restart")
    wine("--start-server")
    registry_after = registry("after.reg")
    files_after = files()
    problems = ["registry: " + line for line in
                difflib.unified_diff(registry_before, registry_after, lineterm="", n=0)
                if line[:1] in "+-" and line[:3] not in ("+++", "---")]
    if restarted.returncode != 0:
        problems.append(f"wineboot --restart ended with {restarted.returncode}")
    problems += [f"file left: {name}" for name in sorted(files_after - files_before)]
    problems += [f"file removed: {name}" for name in sorted(files_before - files_after)]
    check("the uninstaller leaves the registry and the files as they were before the install",
          problems)


if __name__ == "__main__":
    sys.exit(main())
