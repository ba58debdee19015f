"""Running the programs of a comparison in turns, and what the rounds give.

Every comparison runs its sides in the same rounds, one after the other, with the order
rotated from round to round, so that each side sees the same machine as the others and
none always inherits the after-effects of the same neighbour. The first round only warms
the caches and is left out. Ratios are the medians of the rounds' own ratios, which a
slow drift of the machine's load cannot skew.
"""
import resource
import statistics
import subprocess
import time


def run_quietly(command, stdout=None):
    """Runs a command to its end; its standard error is kept for the failure's message."""
    result = subprocess.run(command, stdout=stdout or subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                    result.stderr.decode(errors="replace")))
    return result


def output_of(command):
    """The standard output of a command, as text."""
    return run_quietly(command, stdout=subprocess.PIPE).stdout.decode()


class Measure:
    """What one run of a side cost: wall seconds, and for its processes processor seconds
    (user, system) and minor page faults."""

    def __init__(self, seconds, user=0.0, system=0.0, faults=0):
        self.seconds = seconds
        self.user = user
        self.system = system
        self.faults = faults

    @property
    def cpu(self):
        return self.user + self.system


def measured(action):
    """Runs `action` (which starts processes and waits for them) and measures it."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    begin = time.perf_counter()
    action()
    seconds = time.perf_counter() - begin
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return Measure(seconds, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime,
                   after.ru_minflt - before.ru_minflt)


def all_at_once(commands, stdout=None):
    """Starts every command, then waits for all of them; their outputs, when asked for."""
    processes = [subprocess.Popen(command, stdout=stdout or subprocess.DEVNULL,
                                  stderr=subprocess.PIPE) for command in commands]
    outputs = []
    for command, process in zip(commands, processes):
        out, err = process.communicate()
        if process.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(command), process.returncode,
                                                        err.decode(errors="replace")))
        outputs.append(out.decode() if out is not None else "")
    return outputs


def in_turns(sides, rounds, prepare=None, after_warm_up=None):
    """Runs each side once a round, rounds + 1 times, and returns each side's Measures.

    sides: a list of (name, action); prepare(name), when given, runs before each side's
    run, outside the clock; after_warm_up(), when given, runs after the first round.
    """
    measures = {name: [] for name, _ in sides}
    for round_number in range(rounds + 1):
        shift = round_number % len(sides)
        for name, action in sides[shift:] + sides[:shift]:
            if prepare is not None:
                prepare(name)
            measure = measured(action)
            if round_number > 0:
                measures[name].append(measure)
        if round_number == 0 and after_warm_up is not None:
            after_warm_up()
    return measures


def median_seconds(measures):
    return statistics.median(m.seconds for m in measures)


def paired_ratio(numerators, denominators, value=lambda m: m.seconds):
    """The median of the rounds' ratios of two sides measured in the same rounds."""
    return statistics.median(value(a) / value(b) for a, b in zip(numerators, denominators))
