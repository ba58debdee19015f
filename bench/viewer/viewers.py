"""The three viewers as the benchmark drives them: how each starts with the photo one key
away, which key shows it, and which scale modes it offers for the drag."""
import subprocess
import time

OPEN_DIALOG_TITLE = "ファイルを読み込む"  # the viewer's File > Load File dialog


class Viewer:
    name = ""
    modes = [("zoom to fit", None)]  # the peers' own default, shrinking to the window
    menu_bar = False

    def command(self, images):
        raise NotImplementedError

    def window_search(self):
        raise NotImplementedError

    def prepare(self, session, probe, images, black_points):
        """Brings the viewer to the moment just before the key that shows the photo."""
        raise NotImplementedError

    def choose_mode(self, session, window, key):
        raise NotImplementedError

    def start(self, session, images):
        return subprocess.Popen(self.command(images), cwd=images.directory, env=session.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Aqview(Viewer):
    """Starts empty; the photo is asked for by Enter in File > Load File with its path
    typed: the viewer's only one-key way to a file it has not queued yet."""
    name = "aqview"
    key = "Return"
    # The check marks' mnemonics in the Option menu. NoScale before AlwaysScale, so that
    # each switch changes what the window shows and can be seen to have taken effect.
    modes = [("ShrinkIfLarger", None), ("NoScale", "4"), ("AlwaysScale", "3")]
    menu_bar = True

    def __init__(self, program):
        self.program = program

    def command(self, images):
        return [self.program]

    def window_search(self):
        return ["--name", "^Amber Quill View$"]

    def prepare(self, session, probe, images, black_points):
        probe.wait(black_points)  # the empty black window
        session.key("alt+f")
        time.sleep(0.5)  # the pop-up opens
        session.key("l")
        dialog = session.find_window(["--name", f"^{OPEN_DIALOG_TITLE}$"])
        if dialog is None:
            raise RuntimeError("aqview shows no open dialog")
        session.wait_for_focus(dialog)
        time.sleep(0.5)  # the dialog reads its folder
        session.type(images.photo_qgf)
        time.sleep(0.3)  # the completer settles on the typed name

    def choose_mode(self, session, window, key):
        session.focus(window)
        session.key("alt+o")
        time.sleep(0.5)
        session.key(key)


class Feh(Viewer):
    name = "feh"
    key = "space"

    def command(self, images):
        # --scale-down is its shrink-to-the-window mode once the window size is given.
        return ["feh", "-g", "640x480+0+0", "--scale-down", images.black_png, images.photo_png]

    def window_search(self):
        return ["--class", "^feh$"]

    def prepare(self, session, probe, images, black_points):
        probe.wait(black_points)  # the black first picture
        time.sleep(0.5)


class Nsxiv(Viewer):
    name = "nsxiv"
    key = "n"

    def command(self, images):
        # No status bar, so that the picture has the whole 640 x 480 window as the others.
        return ["nsxiv", "-b", "-g", "640x480+0+0", images.black_png, images.photo_png]

    def window_search(self):
        return ["--class", "^nsxiv$"]

    def prepare(self, session, probe, images, black_points):
        probe.wait(black_points)
        time.sleep(0.5)
