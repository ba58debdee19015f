#!/usr/bin/python3
"""qgf_wic.dll through the Windows Imaging Component under Wine, 32-bit and 64-bit.

For each width, in a Wine prefix of that width: the registry is exported, the DLL is
registered with regsvr32, a program of the system's own kind (tests/win32/wic/wic_client.cpp:
the imaging factory, CreateDecoderFromFilename with no vendor) reads every kind of image and
compares its pixels with the BMP that qgf.exe (the viewer's loader and writer) writes of it;
files that hold no picture the codec takes (no magic, damaged, a picture larger than its
limit, cut short) give none; then the DLL is unregistered, and the registry must be as it
was, key for key and value for value.

    wic_codec_test.py QGF_EXE WINE_RUN WRITE_QGF_KINDS WORK DLL32 CLIENT32 [DLL64 CLIENT64]
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

QGF_EXE, WINE_RUN, WRITE_KINDS, WORK, DLL32, CLIENT32 = sys.argv[1:7]
WIDE = sys.argv[7:9]


def wine(arch, *args, cwd=None):
    env = dict(os.environ, AQ_WINE_ARCH=arch, AQ_WINE_GRAPHICS="null")
    return subprocess.run(["bash", WINE_RUN] + list(args), cwd=cwd, env=env,
                          capture_output=True, timeout=240)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def qgf_of(width, height, rows):
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return b"QueltGF" + bytes(9) + png[16:]


def registry(arch, name):
    """The whole registry as text, less what Wine itself changes from one run to the next."""
    path = os.path.join(WORK, name)
    wine(arch, "regedit", "/E", windows_path(path))
    with open(path, "rb") as f:
        text = f.read().decode("utf-16", "replace")
    kept = []
    skipping = False
    for line in text.splitlines():
        if line.startswith("["):
            # Wine's own bookkeeping of the session: mounted devices, performance counters
            # and the like, rewritten at each start whatever runs.
            skipping = any(part in line for part in (
                "\\DynData", "\\PerfData", "Software\\Wine\\Temporary", "HARDWARE\\DEVICEMAP",
                "\\Control\\Session Manager\\Environment]", "MountedDevices",
                "Explorer\\Shell Folders", "\\Volatile Environment", "\\Control\\Video\\"))
        if not skipping:
            kept.append(line)
    return kept


def check_width(arch, dll, client, kinds, references, refused, results):
    name = "32-bit" if arch == "win32" else "64-bit"
    problems = []
    # What an earlier run left, if it was cut short, goes first: the comparison is of one
    # registering and unregistering.
    wine(arch, "regsvr32", "/u", "/s", windows_path(dll))
    before = registry(arch, f"before-{arch}.reg")
    registered = wine(arch, "regsvr32", "/s", windows_path(dll))
    if registered.returncode != 0:
        problems.append(f"regsvr32 ended with {registered.returncode}")
    pairs = []
    for kind in kinds:
        pairs += [kind, "ref/" + os.path.basename(kind)[:-4] + ".BMP"]
    read = wine(arch, windows_path(client), *pairs, cwd=WORK)
    if read.returncode != 0:
        problems += [line for line in read.stdout.decode("cp932", "replace").splitlines()
                     if "the viewer's pixels" not in line] or [f"status {read.returncode}"]
    big = kinds[-1]
    shared = wine(arch, windows_path(client), "--threads", big,
                  "ref/" + os.path.basename(big)[:-4] + ".BMP", cwd=WORK)
    if shared.returncode != 0:
        problems.append("on eight threads: " + shared.stdout.decode("cp932", "replace")[:400])
    none = wine(arch, windows_path(client), "--fails", *refused, cwd=WORK)
    if none.returncode != 0:
        problems.append("a picture from a file that holds none the codec takes: " +
                        none.stdout.decode("cp932", "replace"))
    wine(arch, "regsvr32", "/u", "/s", windows_path(dll))
    after = registry(arch, f"after-{arch}.reg")
    if before != after:
        import difflib
        problems += ["registry after unregistering differs:"] + [
            "  " + line for line in difflib.unified_diff(before, after, lineterm="", n=0)][:30]
    del problems[12:]
    results.append((f"{name}: every kind through WIC as the viewer shows it, also on eight "
                    "threads at once, the registry as it was after unregistering", problems))


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "kinds"))
    subprocess.run([WRITE_KINDS, os.path.join(WORK, "kinds")], check=True)
    kinds = sorted("kinds/" + n for n in os.listdir(os.path.join(WORK, "kinds")) if n.endswith(".QGF"))
    for kind in kinds:
        os.remove(os.path.join(WORK, kind[:-4] + ".png"))
    made = wine("win32", QGF_EXE, "bmp", "-o", "ref", *kinds, cwd=WORK)
    if made.returncode != 0:
        print(made.stderr.decode("cp932", "replace"))
        print("0 passed, 1 failed")
        return 1
    with open(os.path.join(WORK, kinds[0]), "rb") as f:
        good = f.read()
    refused = {
        "plain.qgf": b"not a QGF file, though its name says so",
        "damaged.qgf": good[:30] + bytes([good[30] ^ 0xFF]) + good[31:],
        "short.qgf": good[: len(good) // 2],
        # 20000 x 20000 claimed: beyond the codec's limit, refused before a row is read.
        "huge.qgf": qgf_of(20000, 20000, b"\x00" * 20001),
    }
    for name, data in refused.items():
        with open(os.path.join(WORK, name), "wb") as f:
            f.write(data)
    results = []
    check_width("win32", DLL32, CLIENT32, kinds, "ref", list(refused), results)
    if WIDE:
        wine("win64", "--start-server")
        try:
            check_width("win64", WIDE[0], WIDE[1], kinds, "ref", list(refused), results)
        finally:
            wine("win64", "--stop-server")
    failed = 0
    for name, problems in results:
        print(("FAILED " if problems else "ok     ") + name)
        for problem in problems:
            print("    " + problem)
        failed += 1 if problems else 0
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
