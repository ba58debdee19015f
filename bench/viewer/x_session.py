"""An X server of the benchmark's own (Xvfb) with a window manager (openbox), and the
small X chores of driving a viewer in it: finding, focusing and measuring its window."""
import os
import subprocess
import time


class XSession:
    def __init__(self, work):
        self.processes = []
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        home = os.path.join(work, "home")
        runtime = os.path.join(work, "run")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=self.display, HOME=home, XDG_RUNTIME_DIR=runtime,
                        LC_ALL="C.UTF-8")
        self.env.pop("QT_QPA_PLATFORM", None)  # the real X server, not an offscreen one
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        self._wait_for_manager()

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait()
        self.processes = []

    def run(self, command, check=True):
        """The command's standard output, stripped; fails loudly unless check is False."""
        result = subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout.strip() if result.returncode == 0 else None

    def _wait_for_manager(self):
        # The manager announces itself before it takes over the mapping of windows, and a
        # window mapped in between stays unframed (its frame is what the corner drag
        # grabs), so a small window is mapped afresh until one comes out framed.
        for _ in range(100):
            if "window id" in (self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                        check=False) or ""):
                break
            time.sleep(0.1)
        for _ in range(20):
            probe = subprocess.Popen(["xmessage", "-title", "aqview-bench-wm-probe",
                                      "-geometry", "120x40+1000+900", "probe"], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                for _ in range(10):
                    window = self.find_window(["--name", "^aqview-bench-wm-probe$"], 0)
                    if window and "=" in (self.run(["xprop", "-id", window, "-notype",
                                                    "_NET_FRAME_EXTENTS"], check=False) or ""):
                        return
                    time.sleep(0.1)
            finally:
                probe.terminate()
                probe.wait()
        self.close()
        raise RuntimeError("the window manager frames no window")

    def find_window(self, search, timeout=10.0):
        """The id of the first visible window that `xdotool search` finds, or None."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.run(["xdotool", "search", "--onlyvisible"] + search, check=False)
            if found:
                return found.split()[0]
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def has_focus(self, window):
        return window in (self.run(["xdotool", "getwindowfocus"], check=False),
                          self.run(["xdotool", "getactivewindow"], check=False))

    def focus(self, window, timeout=5.0):
        self.run(["xdotool", "windowactivate", "--sync", window], check=False)
        deadline = time.monotonic() + timeout
        while not self.has_focus(window):
            if time.monotonic() >= deadline:
                raise RuntimeError(f"window {window} does not get the focus")
            self.run(["xdotool", "windowfocus", "--sync", window], check=False)
            time.sleep(0.05)

    def wait_for_focus(self, window, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.has_focus(window):
            if time.monotonic() >= deadline:
                raise RuntimeError(f"window {window} does not get the focus")
            time.sleep(0.05)

    def key(self, *keys):
        self.run(["xdotool", "key"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "20", text])
