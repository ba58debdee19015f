"""qgf over a collection: 10,000 small QGF files (64 to 256 pixels a side) in a tree of 100
folders, on all the processors this process may use, each side from its start to its end,
new outputs every run:

- qgf fed by find: `find TREE -print0 | qgf bmp --files-from - -0 -r -o OUT` (find lists
  the folders too, which -r walks, and every file again, which qgf takes once);
- qgf with every file on its command line: `qgf bmp -o OUT FILE...`;
- the fastest other program on the same pictures as PNG files, in batches of 64 files
  through `find -print0 | xargs -0 -P N -n 64`: ImageMagick's batch convert (`mogrify
  -format bmp`), or `vips copy` once a file (vips has no batch form), whichever converts a
  trial of the first 640 files faster; the other is shown with its trial's speed;
- the same program, its outputs then flushed to disk by coreutils' `sync FILE...` in each
  batch: qgf puts every output on disk before it takes its name, which the other programs
  do not, so this side pays what qgf pays for it;
- in the rounds of the first, right after it: the same command with -n, every output there;
- qgf fed by find and the fastest other program again, their outputs in memory (tmpfs,
  /dev/shm), where a flush to disk costs nothing: what each pays for the pictures alone.

Then once, outside the rounds: four shards under GNU parallel (`parallel qgf bmp --shard
{}/4 -j N/4 ...`), their outputs compared byte for byte with one run's, and their logs
read: every file converted once, none twice. The pixels of a sample of the other programs'
outputs are checked to be qgf's, so that each side does the same work.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

from rounds import measured, run_quietly
from table import Row, verdict

FILES = 10000
FOLDERS = 100
BATCH = 64  # files a command of the other programs
TRIAL = 640  # files of the trial that picks the fastest other program
SAMPLE = 50  # outputs whose pixels are compared with qgf's
PEER_TARGET = 3.0  # qgf's files a second over the fastest other program's, at least
COMMAND_LINE_TARGET = 1.1  # fed by find against the command line, in time, at most
RERUN_TARGET = 0.05  # the rerun with -n, of the first run's time, below
MOGRIFY = "/usr/bin/mogrify"
VIPS = "/usr/bin/vips"
PARALLEL = "/usr/bin/parallel"


def make_collection(bench, directory):
    last = os.path.join(directory, "qgf", "d%03d" % ((FILES - 1) % FOLDERS),
                        "img_%05d.QGF" % (FILES - 1))
    if os.path.exists(last):
        return
    print("making the collection in %s ..." % directory, file=sys.stderr)
    os.makedirs(directory, exist_ok=True)
    run_quietly([os.path.join(bench, "make_collection"), directory, str(FILES), str(FOLDERS)])


def piped(first, second):
    """Runs `first | second` without a shell; both must succeed."""
    producer = subprocess.Popen(first, stdout=subprocess.PIPE)
    consumer = subprocess.Popen(second, stdin=producer.stdout, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
    producer.stdout.close()
    _, err = consumer.communicate()
    if producer.wait() != 0 or consumer.returncode != 0:
        raise RuntimeError("%s | %s failed (%d): %s" % (" ".join(first), " ".join(second),
                                                        consumer.returncode,
                                                        err.decode(errors="replace")))


def fresh(path):
    """An empty folder, with what the last side wrote there on disk first, outside the clock."""
    shutil.rmtree(path, ignore_errors=True)
    os.sync()
    os.makedirs(path)


def peer_commands(processors, out):
    """The other programs, each as the command that xargs runs with a batch of files."""
    mogrify = [MOGRIFY, "-path", out, "-format", "bmp", "-type", "TrueColor"]
    vips = ["sh", "-c", 'out=$1; shift; for f; do b=${f##*/}; %s copy "$f" "$out/${b%%.png}.bmp" '
            '|| exit 1; done' % VIPS, "sh", out]
    # The batch's outputs flushed to disk one by one, as qgf flushes each of its own.
    synced = ["sh", "-c", 'out=$1; shift; %s -path "$out" -format bmp -type TrueColor "$@" || '
              'exit 1; cd "$out" && for f; do b=${f##*/}; printf "%%s\\n" "${b%%.png}.bmp"; done '
              '| xargs sync' % MOGRIFY, "sh", out]
    xargs = ["xargs", "-0", "-P", str(processors), "-n", str(BATCH)]
    return {"mogrify": xargs + mogrify, "vips": xargs + vips, "mogrify+sync": xargs + synced}


def run_peer(command, pngs):
    """xargs with the NUL-separated list of `pngs` on its standard input. ImageMagick runs
    one thread a process, as each of qgf's workers does: xargs runs as many processes as
    there are processors, and more threads on top only take turns (it is faster so)."""
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE,
                               env=dict(os.environ, MAGICK_THREAD_LIMIT="1"))
    _, err = process.communicate(b"".join(path.encode() + b"\0" for path in pngs))
    if process.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), process.returncode,
                                                    err.decode(errors="replace")))


def bmp_pixels(path, width, height):
    size = (width * 3 + 3) // 4 * 4 * height
    with open(path, "rb") as bmp:
        bmp.seek(-size, os.SEEK_END)
        return bmp.read()


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def check_same_pixels(pngs, qgf_out, peer_out, name):
    for png in pngs[::max(1, len(pngs) // SAMPLE)][:SAMPLE]:
        base = os.path.basename(png)[:-len(".png")]
        width, height = png_size(png)
        ours = bmp_pixels(os.path.join(qgf_out, base + ".BMP"), width, height)
        theirs = bmp_pixels(os.path.join(peer_out, base + ".bmp"), width, height)
        if ours != theirs:
            raise RuntimeError("%s wrote other pixels than qgf for %s" % (name, png))


def same_files(one, other):
    """Every file under `one` is under `other` with the same bytes, and no other file is."""
    def files(root):
        found = {}
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, root)] = path
        return found

    mine, theirs = files(one), files(other)
    if sorted(mine) != sorted(theirs):
        return False, len(mine), len(theirs)
    for name, path in mine.items():
        with open(path, "rb") as a, open(theirs[name], "rb") as b:
            if a.read() != b.read():
                return False, len(mine), len(theirs)
    return True, len(mine), len(theirs)


def shard_check(qgf, tree, work, processors):
    """Four shards under GNU parallel against one run: the same files, each converted once."""
    one = os.path.join(work, "one")
    four = os.path.join(work, "four")
    fresh(one)
    fresh(four)
    run_quietly([qgf, "bmp", "-r", "-o", one, tree])
    logs = [os.path.join(work, "shard%d.log" % k) for k in range(1, 5)]
    for log in logs:
        if os.path.exists(log):
            os.unlink(log)
    per_shard = max(1, processors // 4)
    began = time.perf_counter()
    run_quietly([PARALLEL, "--will-cite", "--halt", "now,fail=1", qgf, "bmp", "-j",
                 str(per_shard), "-r", "--shard", "{}/4", "--log",
                 os.path.join(work, "shard{}.log"), "-o", four, tree, ":::", "1", "2", "3", "4"])
    seconds = time.perf_counter() - began
    same, count, _ = same_files(one, four)
    converted = []
    per_log = []
    for log in logs:
        with open(log) as lines:
            records = [json.loads(line) for line in lines]
        per_log.append(len(records))
        converted += [record["input"] for record in records if record["status"] == "converted"]
    once = len(converted) == len(set(converted)) == count
    shutil.rmtree(one, ignore_errors=True)
    shutil.rmtree(four, ignore_errors=True)
    return seconds, same, once, count, per_log, len(converted), len(set(converted))


def collection_rows(qgf, bench, images, processors, runs, work):
    directory = os.path.join(images, "collection")
    make_collection(bench, directory)
    tree = os.path.join(directory, "qgf")
    pngs = sorted(os.path.join(folder, name) for folder, _, names in
                  os.walk(os.path.join(directory, "png")) for name in names)
    qgfs = sorted(os.path.join(folder, name) for folder, _, names in os.walk(tree)
                  for name in names)
    outs = {name: os.path.join(work, "collection-" + name) for name in
            ("list", "argv", "peer", "peer-synced")}
    memory = "/dev/shm"
    in_memory = os.path.isdir(memory) and shutil.disk_usage(memory).free > 4 << 30
    if in_memory:
        for name in ("list-memory", "peer-memory"):
            outs[name] = os.path.join(memory, "qgf-bench-%d-%s" % (os.getpid(), name))

    # The trial: which other program is the faster on the first files.
    trial = {}
    for name in ("mogrify", "vips"):
        fresh(outs["peer"])
        command = peer_commands(processors, outs["peer"])[name]
        trial[name] = measured(lambda command=command: run_peer(command, pngs[:TRIAL])).seconds
    peer = min(trial, key=trial.get)
    other = max(trial, key=trial.get)

    commands = peer_commands(processors, outs["peer"])
    synced = peer_commands(processors, outs["peer-synced"])["mogrify+sync"]
    find = ["find", tree, "-print0"]
    listed = [qgf, "bmp", "--files-from", "-", "-0", "-r", "-o", outs["list"]]
    sides = [
        ("list", lambda: piped(find, listed)),
        ("argv", lambda: run_quietly([qgf, "bmp", "-o", outs["argv"]] + qgfs)),
        ("peer", lambda: run_peer(commands[peer], pngs)),
        ("peer-synced", lambda: run_peer(synced, pngs)),
    ]
    if in_memory:
        listed_in_memory = listed[:-1] + [outs["list-memory"]]
        peer_in_memory = peer_commands(processors, outs["peer-memory"])[peer]
        sides += [("list-memory", lambda: piped(find, listed_in_memory)),
                  ("peer-memory", lambda: run_peer(peer_in_memory, pngs))]
    seconds = {name: [] for name, _ in sides}
    rerun = []
    for round_number in range(runs + 1):
        shift = round_number % len(sides)
        for name, action in sides[shift:] + sides[:shift]:
            fresh(outs[name])
            took = measured(action).seconds
            if round_number > 0:
                seconds[name].append(took)
            if name == "list":
                again = measured(lambda: piped(find, listed + ["-n"])).seconds
                if round_number > 0:
                    rerun.append(again / took)
            if name.endswith("-memory"):
                shutil.rmtree(outs[name], ignore_errors=True)  # memory is dearer than disk
        if round_number == 0:
            check_same_pixels(pngs, outs["argv"], outs["peer"], peer)
            check_same_pixels(pngs, outs["argv"], outs["peer-synced"], "mogrify+sync")
    for path in outs.values():
        shutil.rmtree(path, ignore_errors=True)
    shard_seconds, same, once, count, per_log, converted, distinct = shard_check(
        qgf, tree, work, processors)

    def rate(name):
        return FILES / statistics.median(seconds[name])

    def paired(a, b):
        return statistics.median(x / y for x, y in zip(seconds[a], seconds[b]))

    label = {"mogrify": "ImageMagick `mogrify -format bmp`", "vips": "`vips copy`"}
    picture = "%d QGF files, 64 to 256 pixels a side, %d folders" % (FILES, FOLDERS)
    speed_up = paired("peer", "list")
    rows = [
        Row("qgf fed by find (`--files-from - -0 -r`) / the fastest other program (%s, %d "
            "at a time, %d processes; %s: %.0f files/s on the trial, %s: %.0f)" % (
                label[peer], BATCH, processors, label[peer], TRIAL / trial[peer], label[other],
                TRIAL / trial[other]),
            picture, "%.0f / %.0f files/s" % (rate("list"), rate("peer")),
            "%.2f" % speed_up, ">= %.1f" % PEER_TARGET, verdict(speed_up >= PEER_TARGET)),
        Row("qgf fed by find / the same program, each output then flushed to disk "
            "(`sync FILE...`), as qgf flushes its own", picture,
            "%.0f / %.0f files/s" % (rate("list"), rate("peer-synced")),
            "%.2f" % paired("peer-synced", "list"), "", ""),
    ]
    if in_memory:
        rows.append(Row("qgf fed by find / the fastest other program, both writing into memory "
                        "(tmpfs), where a flush to disk costs nothing", picture,
                        "%.0f / %.0f files/s" % (rate("list-memory"), rate("peer-memory")),
                        "%.2f" % paired("peer-memory", "list-memory"), "", ""))
    time_ratio = paired("list", "argv")
    rows.append(Row("qgf fed by find / qgf with every file on its command line, time",
                    picture, "%.2f s / %.2f s" % (statistics.median(seconds["list"]),
                                                  statistics.median(seconds["argv"])),
                    "%.3f" % time_ratio, "<= %.1f" % COMMAND_LINE_TARGET,
                    verdict(time_ratio <= COMMAND_LINE_TARGET)))
    share = statistics.median(rerun)
    rows.append(Row("qgf fed by find, again with -n when every output is there / the first "
                    "run, time", picture, "%.3f s / %.2f s" % (
                        share * statistics.median(seconds["list"]),
                        statistics.median(seconds["list"])),
                    "%.3f" % share, "< %.2f" % RERUN_TARGET, verdict(share < RERUN_TARGET)))
    rows.append(Row("four shards under GNU parallel (`--shard {}/4 -j %d`) against one run: the "
                    "same files byte for byte; files converted in the four logs, distinct" % (
                        max(1, processors // 4)),
                    picture, "%.2f s; %d of %d files the same; %d converted, %d distinct "
                    "(logs of %s lines)" % (shard_seconds, count if same else 0, FILES,
                                            converted, distinct,
                                            " + ".join(str(n) for n in per_log)),
                    "", "same and once", verdict(same and once and count == FILES)))
    return rows
