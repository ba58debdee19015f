"""The three viewers as the benchmark drives them: each is given a black picture, the photo
and the picture with fine lines, in this order, shows the black one first, and shows the
next with one key; and the scale modes each offers for the drag."""
import subprocess
import time

OPEN_DIALOG_TITLE = "ファイルを読み込む"  # the viewer's File > Load File dialog


class Viewer:
    name = ""
    key = ""
    # The scale modes to drag in, each with the key that chooses it; the first is the
    # mode the viewer starts in. The peers have one: their own shrink to the window.
    modes = [("zoom to fit", None)]
    menu_bar = False

    def command(self, images):
        raise NotImplementedError

    def window_search(self):
        raise NotImplementedError

    def queue(self, session, probe, window, origin, images):
        """Gives the viewer its files when it did not take them at its start."""

    def ready(self, probe, shown_before):
        """Waits until the window shows what it shows before the key (probe points), then
        for whatever the viewer still does after drawing."""
        probe.wait(shown_before)
        time.sleep(0.5)

    def choose_mode(self, session, window, key):
        raise NotImplementedError

    def start(self, session, images):
        return subprocess.Popen(self.command(images), cwd=images.directory, env=session.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Aqview(Viewer):
    """Takes its files dropped on the window, as from a file manager; the last one listed
    is shown at once and Space shows the next, as the peers' next-image key does."""
    name = "aqview"
    key = "space"
    # The Option menu's mnemonics. NoScale before AlwaysScale, so that each switch changes
    # what the window shows and can be seen to have taken effect.
    modes = [("ShrinkIfLarger", "2"), ("NoScale", "4"), ("AlwaysScale", "3")]
    menu_bar = True

    def __init__(self, program, name="aqview"):
        self.program = program
        self.name = name

    def command(self, images):
        return [self.program]

    def window_search(self):
        return ["--name", "^Amber Quill View$"]

    def queue(self, session, probe, window, origin, images):
        files = images.files_in_order(".QGF")
        # Listed last to be shown first: the viewer queues the files last in, first out.
        probe.drop(window, origin[0] + 320, origin[1] + 240, reversed(files))
        # The title names the black picture once it is shown, the others waiting.
        deadline = time.monotonic() + 10
        while not (session.run(["xdotool", "getwindowname", window], check=False)
                   or "").endswith("|" + files[0]):
            if time.monotonic() > deadline:
                raise RuntimeError("aqview does not show the dropped files")
            time.sleep(0.05)

    def open_with_dialog(self, session, window, path):
        """File > Load File, up to the typed path: Enter is the key that then shows it."""
        session.focus(window)
        session.key("alt+f")
        time.sleep(0.5)  # the pop-up opens
        session.key("l")
        dialog = session.find_window(["--name", f"^{OPEN_DIALOG_TITLE}$"])
        if dialog is None:
            raise RuntimeError("aqview shows no open dialog")
        session.wait_for_focus(dialog)
        time.sleep(0.5)  # the dialog reads its folder
        session.type(path)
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
        return ["feh", "-g", "640x480+0+0", "--scale-down"] + images.files_in_order(".png")

    def window_search(self):
        return ["--class", "^feh$"]


class Nsxiv(Viewer):
    name = "nsxiv"
    key = "n"

    def command(self, images):
        # No status bar, so that the picture has the whole 640 x 480 window as the others.
        return ["nsxiv", "-b", "-g", "640x480+0+0"] + images.files_in_order(".png")

    def window_search(self):
        return ["--class", "^nsxiv$"]
