#!/usr/bin/python3
"""What Windows reads from the programs before it runs them, under Wine.

aqview.exe and qgf.exe are large-address-aware (4 GiB of address space for a 32-bit program
on a 64-bit Windows): the viewer's load of a 16000 x 15000 picture into a native bitmap
fits with that flag and fails without it, with the CreateDIBSection box. Both programs ask
in their manifest for no elevation, common controls 6, per-monitor DPI awareness and the
Windows versions they were made for; they and the codec DLLs carry version information.

    windows_programs_test.py WINE_RUN PROGRAM_RESOURCES BIG_PICTURE BIG_PICTURE_PLAIN WORK
                             AQVIEW QGF DLL [DLL64]
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

WINE_RUN, RESOURCES, BIG, BIG_PLAIN, WORK, AQVIEW, QGF, DLL = sys.argv[1:9]
DLL64 = sys.argv[9:10]
VERSION = "0.1.0"
WINDOWS_VERSIONS = ["{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]
results = []


def wine(*args):
    return subprocess.run(["bash", WINE_RUN] + list(args), capture_output=True, timeout=120, cwd=WORK)


def check(name, problems):
    results.append(not problems)
    print(("FAILED " if problems else "ok     ") + name)
    for problem in problems:
        print("    " + problem)


def large_address_aware(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    at = struct.unpack_from("<I", head, 0x3C)[0]
    characteristics = struct.unpack_from("<H", head, at + 4 + 18)[0]
    return characteristics & 0x20 != 0


def resources(path):
    out = wine(RESOURCES, path).stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    manifest = out.split("manifest:\n", 1)[1].split("\n\n", 1)[0] if "manifest:\n" in out else ""
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line and "<" not in line)
    return manifest, values


def write_big_qgf(path, width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    packer = zlib.compressobj(6)
    row = b"\x00" + bytes(range(256)) * (width * 3 // 256) + bytes(width * 3 % 256)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", data) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(b"QueltGF" + bytes(9) + png[16:])


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for program in (AQVIEW, QGF):
        name = os.path.basename(program)
        check(f"{name} is large-address-aware", [] if large_address_aware(program) else ["the flag is not set"])
        manifest, values = resources(program)
        problems = [f"the manifest lacks {wanted}" for wanted in
                    ['level="asInvoker"', 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                     "PerMonitorV2", "true/pm"] + WINDOWS_VERSIONS if wanted not in manifest]
        problems += [f"{key} is {values.get(key)!r}" for key, value in
                     (("ProductVersion", VERSION), ("OriginalFilename", name),
                      ("ProductName", "Amber Quill View")) if values.get(key) != value]
        check(f"{name}: manifest and version information", problems)
    manifest, values = resources(DLL)
    check("qgf_wic.dll (32-bit): version information",
          [] if values.get("ProductVersion") == VERSION and values.get("OriginalFilename") == "qgf_wic.dll"
          else [f"version information {values}"])
    # A 32-bit program under Wine reads no resources of a 64-bit DLL: its version block is
    # looked for in the file, as the strings Windows shows.
    for dll in DLL64:
        with open(dll, "rb") as f:
            data = f.read()
        wanted = [(text + "\0").encode("utf-16-le")
                  for text in ("VS_VERSION_INFO", "ProductVersion", VERSION, "qgf_wic.dll")]
        check("qgf_wic.dll (64-bit): version information",
              [f"lacks {w!r}" for w in wanted if w not in data])

    write_big_qgf(os.path.join(WORK, "big.QGF"), 16000, 15000)
    loaded = wine(BIG, "big.QGF")
    refused = wine(BIG_PLAIN, "big.QGF")
    problems = []
    if loaded.returncode != 0 or b"loaded 16000x15000" not in loaded.stdout:
        problems.append(f"with the flag: {loaded.stdout.decode('cp932', 'replace')!r}")
    box = "内部エラーです（CreateDIBSection in ZBmake）"
    if refused.returncode != 1 or box not in refused.stdout.decode("cp932", "replace"):
        problems.append(f"without the flag: {refused.stdout.decode('cp932', 'replace')!r}")
    check("a 16000 x 15000 picture: its bitmap fits with the flag, not without", problems)

    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    if passed == len(results):
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
