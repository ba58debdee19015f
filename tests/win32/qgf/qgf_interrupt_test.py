#!/usr/bin/python3
"""qgf.exe interrupted and killed under Wine, while its worker waits for standard input.

Wine hands a SIGINT of the program's process to the console's control handlers, as Windows
hands them Ctrl-C, so each case sends one (or two) to qgf.exe, or kills it outright with
SIGKILL, as the system ends a process from outside. After each: what was converted, the
exit status and the messages, that no worker of the run is still alive, and that nothing
is left in the temporary folder or beside the outputs but the list of the files not
converted, which the message names.

    qgf_interrupt_test.py QGF_EXE WINE_RUN WORK_FOLDER
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

QGF_EXE, WINE_RUN, WORK = sys.argv[1:4]
CONTROL_C_EXIT = 0xC000013A & 0xFF  # what Wine's status keeps of STATUS_CONTROL_C_EXIT


def wine(*args):
    return subprocess.run(["bash", WINE_RUN] + list(args), capture_output=True, text=True,
                          timeout=60)


def temporary_folder():
    return wine("cmd", "/c", "winepath -u %TEMP%").stdout.strip()


def workers_alive():
    listing = subprocess.run(["pgrep", "-af", "--qgf-worker-of"], capture_output=True,
                             text=True).stdout
    # Wine shows a worker by the Windows path of the program, which ends as this one's does.
    ending = "\\".join(QGF_EXE.split("/")[-3:])
    return [line for line in listing.splitlines() if ending in line]


def stream_copies(folder):
    return sorted(name for name in os.listdir(folder)
                  if name.startswith("qgf-input-") or name.startswith("qgf-output-"))


def rest_lists(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith("qgf-rest-"))


def write_qgf(path):
    """The smallest valid QGF: a 1 x 1 grey picture."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"\x00\x80")) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(b"QueltGF" + bytes(9) + png[16:])


def run_case(name, how, temporary):
    folder = os.path.join(WORK, name.split(":")[0])
    os.makedirs(folder)
    write_qgf(os.path.join(folder, "first.QGF"))
    write_qgf(os.path.join(folder, "second.QGF"))
    qgf = subprocess.Popen(["bash", WINE_RUN, QGF_EXE, "bmp", "-j", "1", "-o", "out", "-",
                            "first.QGF", "second.QGF"],
                           cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    problems = []
    # The worker has made its copy of standard input, and waits for its bytes.
    deadline = time.monotonic() + 30
    while not stream_copies(temporary) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not stream_copies(temporary):
        problems.append("no worker began to copy standard input")
    time.sleep(0.3)
    if how == "kill":
        qgf.kill()
    else:
        qgf.send_signal(signal.SIGINT)
        time.sleep(0.5)
        if how == "twice":
            qgf.send_signal(signal.SIGINT)
        else:
            with open(os.path.join(folder, "first.QGF"), "rb") as f:
                qgf.stdin.write(f.read())
    # Standard input stays open where the worker must not get to the end of it: whatever it
    # does next, it does only if it outlived its end.
    if how == "once":
        qgf.stdin.close()
    errors = qgf.stderr.read().decode("cp932", "backslashreplace")
    status = qgf.wait(timeout=60)
    if how != "once":
        qgf.stdin.close()
    qgf.stdout.close()
    time.sleep(0.5)
    expected = {"once": (CONTROL_C_EXIT, "qgf: interrupted: 2 of 3 files not converted; "),
                "twice": (CONTROL_C_EXIT, "qgf: interrupted: 3 of 3 files not converted; "),
                "kill": (-signal.SIGKILL, "")}[how]
    if status != expected[0]:
        problems.append(f"exit status {status}, not {expected[0]}")
    # The message names the list of the files not converted, and how to go on with it.
    lists = rest_lists(temporary)
    if how == "kill":
        if errors != "" or lists:
            problems.append(f"standard error {errors!r}, lists {lists}: nothing was to be said")
    elif len(lists) != 1:
        problems.append(f"the lists of what is not converted: {lists}, not one")
    else:
        named = errors[len(expected[1]):].split(" lists them: ")[0]
        line = (expected[1] + named + " lists them: qgf bmp --files-from " + named + "\n")
        if not named.endswith("\\" + lists[0]) or errors != line:
            problems.append(f"standard error {errors!r}, not {line!r} naming {lists[0]}")
        with open(os.path.join(temporary, lists[0])) as rest:
            records = rest.read().splitlines()
        wanted = int(expected[1].split()[2])
        if len(records) != wanted or not all('"status":"not converted"' in r for r in records):
            problems.append(f"the list holds {records}, not {wanted} files not converted")
        os.remove(os.path.join(temporary, lists[0]))
    made = sorted(os.listdir(os.path.join(folder, "out"))) if os.path.isdir(
        os.path.join(folder, "out")) else []
    if made:
        problems.append(f"the files after the interruption were converted: {made}")
    if stream_copies(temporary):
        problems.append(f"left in the temporary folder: {stream_copies(temporary)}")
    if workers_alive():
        problems.append(f"workers still alive: {workers_alive()}")
    print(("FAILED " if problems else "ok     ") + name)
    for problem in problems:
        print("    " + problem)
    return not problems


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    temporary = temporary_folder()
    for name in stream_copies(temporary) + rest_lists(temporary):
        os.remove(os.path.join(temporary, name))
    results = [
        run_case("once: the file being converted is finished, no other begun", "once", temporary),
        run_case("twice: the run ends at once, its worker with it", "twice", temporary),
        run_case("kill: the workers end with qgf and take their files", "kill", temporary),
    ]
    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    if passed == len(results):
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
