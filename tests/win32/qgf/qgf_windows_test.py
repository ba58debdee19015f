#!/usr/bin/python3
"""qgf.exe against the Linux qgf, under Wine in code page 932.

Each case runs both programs with the same arguments on two copies of the same folder of
files (every kind of image as QGF and PNG, names with a 0x5C trail byte in code page 932,
a folder, a file that is no QGF, a damaged one), then compares what a user gets: every
file of the two folders afterwards, byte for byte (no temporary file may be left in
either), the exit status, standard output, and standard error. The Windows program's texts
are code page 932 and its paths take backslashes: they are read as such before they are
compared. A few cases have answers of Windows' own (names that differ only in case are one
file there; NUL; MAX_PATH), checked for what Windows must give.

    qgf_windows_test.py QGF_EXE WINE_RUN LINUX_QGF WRITE_QGF_KINDS WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys

QGF_EXE, WINE_RUN, LINUX_QGF, WRITE_KINDS, WORK = sys.argv[1:6]

# Names whose code page 932 bytes end in 0x5C: the second byte of a kanji, never a separator.
FIVE_C = ["表", "ソ", "能"]
# A folder of 255 characters: a path to a file in it passes MAX_PATH (260).
DEEP = ["深" * 50] * 5


def make_source(folder):
    os.makedirs(folder)
    subprocess.run([WRITE_KINDS, folder], check=True)
    kinds = sorted(name for name in os.listdir(folder) if name.endswith(".QGF"))
    sample = os.path.join(folder, "RGB8_plain.QGF")
    if not os.path.exists(sample):
        sample = os.path.join(folder, kinds[0])
    with open(sample, "rb") as f:
        good = f.read()
    for name in FIVE_C:
        shutil.copy(sample, os.path.join(folder, name + ".QGF"))
    os.makedirs(os.path.join(folder, "ソ"))
    shutil.copy(sample, os.path.join(folder, "ソ", "写真.QGF"))
    os.makedirs(os.path.join(folder, "a"))
    os.makedirs(os.path.join(folder, "b"))
    shutil.copy(sample, os.path.join(folder, "a", "p.QGF"))
    shutil.copy(sample, os.path.join(folder, "b", "p.QGF"))
    os.makedirs(os.path.join(folder, "folder.QGF"))
    with open(os.path.join(folder, "plain.QGF"), "wb") as f:
        f.write(b"not a QGF file at all, but long enough to hold a header")
    damaged = bytearray(good)
    damaged[30] ^= 0xFF  # the IHDR's CRC
    for name in ("damaged.QGF", "old.QGF"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(damaged)
    os.makedirs(os.path.join(folder, *DEEP))
    # The same list of names for each program, in its own spelling: UTF-8 and slashes for
    # the Linux qgf, code page 932 and backslashes for qgf.exe.
    listed = ["a/p.QGF", "ソ/写真.QGF", FIVE_C[0] + ".QGF", "plain.QGF"]
    with open(os.path.join(folder, "list-linux.txt"), "wb") as f:
        f.write("".join(name + "\n" for name in listed).encode("utf-8"))
    with open(os.path.join(folder, "list-windows.txt"), "wb") as f:
        f.write("".join(name.replace("/", "\\") + "\n" for name in listed).encode("cp932"))
    with open(os.path.join(folder, "old.BMP"), "wb") as f:
        f.write(b"an earlier file that a failed conversion must keep")
    return sorted(kinds)


def tree(folder):
    """Every file under the folder, by its path relative to it, with its bytes."""
    files = {}
    for root, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def windows_text(data):
    return data.decode("cp932", errors="backslashreplace").replace("\\", "/").replace("\r\n", "\n")


def run(program, args, cwd, stdin_path):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        command = ["bash", WINE_RUN, QGF_EXE] if program == "windows" else [LINUX_QGF]
        return subprocess.run(command + args, cwd=cwd, stdin=stdin, capture_output=True,
                              timeout=120)
    finally:
        if stdin_path:
            stdin.close()


class Cases:
    def __init__(self, source):
        self.source = source
        self.passed = 0
        self.failed = 0
        self.number = 0

    def fresh(self, side):
        self.number += 1
        folder = os.path.join(WORK, f"{self.number:02d}-{side}")
        shutil.copytree(self.source, folder)
        return folder

    def report(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAILED {name}")
            for problem in problems:
                print(f"    {problem}")
        else:
            self.passed += 1
            print(f"ok     {name}")

    def same(self, name, args, windows_args=None, stdin=None, stdout_is_data=False):
        """Both programs, the same arguments (or the Windows spelling of them)."""
        linux_folder = self.fresh("linux")
        windows_folder = self.fresh("windows")
        stdin_of = (lambda folder: os.path.join(folder, stdin)) if stdin else (lambda _: None)
        linux = run("linux", args, linux_folder, stdin_of(linux_folder))
        windows = run("windows", windows_args or args, windows_folder, stdin_of(windows_folder))
        problems = []
        if linux.returncode != windows.returncode:
            problems.append(f"exit status {windows.returncode}, Linux {linux.returncode}")
        if stdout_is_data:
            if linux.stdout != windows.stdout:
                problems.append(f"standard output: {len(windows.stdout)} bytes differ from "
                                f"Linux's {len(linux.stdout)}")
        elif windows_text(windows.stdout) != linux.stdout.decode("utf-8", "backslashreplace"):
            problems.append(f"standard output {windows_text(windows.stdout)!r}, "
                            f"Linux {linux.stdout.decode('utf-8', 'backslashreplace')!r}")
        linux_errors = sorted(linux.stderr.decode("utf-8", "backslashreplace").splitlines())
        windows_errors = sorted(windows_text(windows.stderr).splitlines())
        if linux_errors != windows_errors:
            problems.append(f"standard error {windows_errors!r}, Linux {linux_errors!r}")
        linux_files = tree(linux_folder)
        windows_files = tree(windows_folder)
        for path in sorted(set(linux_files) | set(windows_files)):
            if path not in windows_files:
                problems.append(f"{path}: not made by qgf.exe")
            elif path not in linux_files:
                problems.append(f"{path}: made only by qgf.exe")
            elif linux_files[path] != windows_files[path]:
                problems.append(f"{path}: differs from the Linux qgf's")
        self.report(name, problems)
        shutil.rmtree(linux_folder)
        shutil.rmtree(windows_folder)

    def windows(self, name, args, status, stderr_has, made=(), kept=()):
        """Windows' own answer: the status, a line of standard error, the files made."""
        folder = self.fresh("windows")
        before = tree(folder)
        result = run("windows", args, folder, None)
        problems = []
        if result.returncode != status:
            problems.append(f"exit status {result.returncode}, not {status}")
        errors = windows_text(result.stderr)
        if stderr_has not in errors:
            problems.append(f"standard error {errors!r} lacks {stderr_has!r}")
        after = tree(folder)
        added = sorted(set(after) - set(before))
        if added != sorted(made):
            problems.append(f"made {added}, not {sorted(made)}")
        for path in kept:
            if after.get(path) != before.get(path):
                problems.append(f"{path} was not kept")
        self.report(name, problems)
        shutil.rmtree(folder)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    source = os.path.join(WORK, "source")
    kinds = make_source(source)
    pngs = [name[:-4] + ".png" for name in kinds]
    cases = Cases(source)

    cases.same("bmp: every kind, beside each input, in four workers", ["bmp", "-j", "4"] + kinds)
    cases.same("bmp: every kind into a new folder, one worker", ["bmp", "-j1", "-o", "out/bmp"] + kinds)
    cases.same("png: every kind", ["png", "-o", "png"] + kinds)
    cases.same("make: every kind's PNG into QGF", ["make", "-o", "qgf"] + pngs)
    cases.same("info: every kind, the names with 0x5C, the failures",
               ["info"] + kinds + [n + ".QGF" for n in FIVE_C] +
               ["plain.QGF", "damaged.QGF", "missing.QGF"])
    cases.same("bmp: names whose last byte is 0x5C, beside them and into such a folder",
               ["bmp", "-o", "表"] + [n + ".QGF" for n in FIVE_C])
    cases.same("bmp: a file in a folder whose name ends in 0x5C, beside it",
               ["bmp", "ソ/写真.QGF"], ["bmp", "ソ\\写真.QGF"])
    cases.same("bmp: -o a folder whose name ends in 0x5C, with a separator",
               ["bmp", "-o", "ソ/", "ソ/写真.QGF"], ["bmp", "-o", "ソ\\", "ソ\\写真.QGF"])
    cases.same("bmp: failures, one line each, the others converted, status 1",
               ["bmp", "-o", "out", "plain.QGF", kinds[0], "damaged.QGF", "missing.QGF",
                "folder.QGF", kinds[1]])
    cases.same("bmp: a failed conversion keeps the earlier output",
               ["bmp", "-o", ".", "old.QGF"])
    cases.same("make: an output that would replace an input is refused",
               ["make", kinds[0][:-4] + ".png", kinds[0]])
    cases.same("bmp: two inputs of one output name: only the first",
               ["bmp", "-o", "out", "a/p.QGF", "b/p.QGF"], ["bmp", "-o", "out", "a\\p.QGF", "b\\p.QGF"])
    # Collections: folders walked, lists, shards and the facts of info.
    cases.same("bmp -r: the QGF files of a tree by their magic, its folders kept under -o",
               ["bmp", "-r", "-o", "out", "ソ", "a", "b"], ["bmp", "-r", "-o", "out", "ソ", "a", "b"])
    cases.same("bmp --files-from: a list's names keep their folders under -o, 0x5C too",
               ["bmp", "--files-from", "list-linux.txt", "-o", "out"],
               ["bmp", "--files-from", "list-windows.txt", "-o", "out"])
    cases.same("bmp --shard: the same half of a tree of plain names as on Linux",
               ["bmp", "-r", "--shard", "1/2", "-o", "out", "a", "b", "folder.QGF"])
    cases.same("info --json: every kind", ["info", "--json"] + kinds)
    cases.same("info -r: a tree's files in the order of their names",
               ["info", "-r", "a", "b", "folder.QGF"])
    cases.same("bmp: standard input to standard output", ["bmp", "-"], stdin=kinds[0],
               stdout_is_data=True)
    cases.same("png: standard input to standard output", ["png", "-"], stdin=kinds[2],
               stdout_is_data=True)
    cases.same("make: standard input to standard output", ["make", "-"], stdin=pngs[3],
               stdout_is_data=True)
    cases.same("info: standard input", ["info", "-"], stdin=kinds[4])
    cases.same("bmp: standard input that is no QGF", ["bmp", "-"], stdin="plain.QGF",
               stdout_is_data=True)
    cases.same("--version", ["--version"])
    for usage in (["bmp"], [], ["convert", "x"], ["bmp", "-j", "0", "x"], ["bmp", "-o", "a", "-o", "b", "x"],
                  ["bmp", "-o", "old.BMP", "x"], ["png", "-j", "2", "x"], ["bmp", "-", "-"],
                  ["info", "-o", "out", "x"]):
        cases.same("usage error: qgf " + " ".join(usage), usage)

    # Windows' own answers.
    cases.windows("bmp: names that differ only in case are one output on Windows",
                  ["bmp", "-o", "out", "a\\p.QGF", "b\\P.QGF"], 1,
                  "b/P.QGF: Error : output [out/P.BMP] is already written "
                  "from [a/p.QGF]", made=["out/p.BMP"])
    cases.windows("bmp: NUL is no file to read", ["bmp", "NUL"], 1,
                  "NUL: File Not Found : at open read file [NUL]")
    cases.windows("bmp: an output path of MAX_PATH characters is refused before anything",
                  ["bmp", "-o", "\\".join(DEEP), kinds[0]], 1, "output path too long")
    help_result = run("windows", ["--help"], WORK, None)
    linux_help = run("linux", ["--help"], WORK, None)
    head = lambda text: text.split("Options:")[0]
    cases.report("--help: the same commands, status 0",
                 [] if help_result.returncode == 0 and
                 head(windows_text(help_result.stdout)) == head(linux_help.stdout.decode())
                 else [f"status {help_result.returncode}: {help_result.stdout[:200]!r}"])

    print(f"{cases.passed} passed, {cases.failed} failed")
    if cases.failed == 0:
        shutil.rmtree(WORK, ignore_errors=True)
    return 1 if cases.failed else 0


if __name__ == "__main__":
    sys.exit(main())
