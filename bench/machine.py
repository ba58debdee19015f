"""What the figures were measured on: the processors, the kernel, the file system of the
directory that every program writes into, and the load, sampled as the parts begin."""
import os
import platform
import subprocess


def processors():
    """The processors this process may run on, as qgf counts them for its default."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def processor_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def file_system(path):
    """The type of the file system that holds `path` (ext4, tmpfs, ...)."""
    try:
        result = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path],
                                capture_output=True, text=True, check=True)
        return result.stdout.strip() or "unknown"
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


class LoadLog:
    """The load average as each part of the run begins, and once at the end."""

    def __init__(self):
        self.samples = []

    def note(self, part):
        self.samples.append((part, os.getloadavg()))

    def summary(self):
        return "; ".join("%s %.2f %.2f %.2f" % ((part,) + load) for part, load in self.samples)

    def lowest_and_highest(self):
        ones = [load[0] for _, load in self.samples]
        return min(ones), max(ones)


def description(work_directory):
    return "%d processors (%s), Linux %s, outputs on %s" % (
        processors(), processor_model(), platform.release(), file_system(work_directory))
