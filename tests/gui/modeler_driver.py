"""Drives the real modeler on a private virtual X display, as a person would: finds its
windows, clicks, picks list lines and menu items, drags with each mouse button, types into
file choosers, sends window-manager close requests, takes screenshots and reads the exit
status. Needs Xvfb, xdotool, xclip, ImageMagick, python3-xlib and python3-pil."""
import ctypes
import io
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image
from Xlib import X, display as xdisplay, protocol
from Xlib.ext import damage

# The user an ordinary user's run of the program is made as, when the tests run as root.
NOBODY = pwd.getpwnam("nobody")


def remove_folder(folder):
    """Removes a test's folder and all in it, the folders a test made unwritable too, unless
    KEEP_TEST_FILES asks for it to stay for a look at a failure."""
    if os.environ.get("KEEP_TEST_FILES"):
        return
    for at, folders, _ in os.walk(folder):
        for name in folders:
            os.chmod(os.path.join(at, name), 0o755)
    shutil.rmtree(folder, ignore_errors=True)


def test_folder(test, prefix):
    """A folder of the test's own, removed once it has ended, however it ends."""
    folder = os.path.realpath(tempfile.mkdtemp(prefix=prefix))
    test.addCleanup(remove_folder, folder)
    return folder

# The title of the main window, which the alerts carry too.
PROGRAM_TITLE = "Zarvek Modeler (Ostra)"

MAIN_TITLE = "Zarvek Modeler (Ostra)"
MODEL_TITLE = "Model"
# Where the two windows are put, side by side, since no window manager places them.
MAIN_AT = (0, 0)
MODEL_AT = (420, 0)

MENU_TITLES = {"File": 18, "View": 65, "Animate": 128}
MENU_ITEMS = {
    "File": ["Save Raytracer File", "Save Bitmap File", "Open Position File",
             "Save Position File", "Exit"],
    "View": ["Normal", "Flat Shaded", "Wireframe", "High Quality", "Medium Quality",
             "Low Quality", "Poor Quality"],
    "Animate": ["Enable"],
}


def end_with_parent():
    """Run in a child before it starts: it is ended when the process that started it ends,
    so that a test killed by its timeout leaves no server or program behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class VirtualDisplay:
    """A private Xvfb server, so that tests can run side by side."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=end_with_parent)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()


class Modeler:
    """The program started in workdir; with capture_stderr its standard error goes to
    stderr.txt there, otherwise to ours. program_env is added to the program's environment
    alone. With as_ordinary_user, a test run as root runs the program as nobody, owner of
    workdir, as an ordinary user runs it."""

    def __init__(self, program, workdir=None, capture_stderr=True, program_env=None,
                 as_ordinary_user=False):
        self.display = VirtualDisplay()
        self.env = dict(os.environ, DISPLAY=self.display.name)
        self.made_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="modeler-gui-")
        self.stderr_path = os.path.join(self.workdir, "stderr.txt")
        self.stderr_file = open(self.stderr_path, "w") if capture_stderr else None
        self.process = None
        self.x = None
        command = [os.path.abspath(program)]
        if as_ordinary_user and os.geteuid() == 0:
            for folder, _, names in os.walk(self.workdir):
                for name in [folder] + [os.path.join(folder, n) for n in names]:
                    os.chown(name, NOBODY.pw_uid, NOBODY.pw_gid)
            command = ["setpriv", f"--reuid={NOBODY.pw_uid}", f"--regid={NOBODY.pw_gid}",
                       "--clear-groups", "--"] + command
        try:
            self.process = subprocess.Popen(
                command, cwd=self.workdir, env=dict(self.env, **(program_env or {})),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.stderr_file,
                start_new_session=True, preexec_fn=end_with_parent)
            self.x = xdisplay.Display(self.display.name)
            self.main = self.find_window(MAIN_TITLE)
            self.model = self.find_window(MODEL_TITLE)
            self.move(self.main, *MAIN_AT)
            self.move(self.model, *MODEL_AT)
            self.wait_for(lambda: self.has_figure(), "the first picture")
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.stderr_file:
            self.stderr_file.close()
        if self.x:
            try:
                self.x.close()
            except Exception:  # the server may have gone first
                pass
        self.display.close()
        if self.made_workdir:
            remove_folder(self.workdir)

    # --- tools -----------------------------------------------------------------------
    def run(self, *args, timeout=20, **kwargs):
        return subprocess.run(args, env=self.env, check=True, capture_output=True, text=True,
                              timeout=timeout, **kwargs).stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    @staticmethod
    def wait_for(condition, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise TimeoutError(f"timed out waiting for {what}")

    # --- windows ---------------------------------------------------------------------
    def find_window(self, title, timeout=20):
        pattern = "^" + title.replace("(", r"\(").replace(")", r"\)").replace(".", r"\.") + "$"
        ids = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", pattern,
                       timeout=timeout).split()
        return int(ids[0])

    def windows_named(self, title):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               env=self.env, capture_output=True, text=True).stdout.split()
        return [int(i) for i in found]

    def geometry(self, window):
        info = self.run("xwininfo", "-id", str(window))
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]), fields["Map State"])

    def is_viewable(self, window):
        try:
            return self.geometry(window)[4] == "IsViewable"
        except subprocess.CalledProcessError:
            return False

    def move(self, window, x, y):
        self.xdotool("windowmove", window, x, y)
        self.wait_for(lambda: self.geometry(window)[:2] == (x, y), "a window to move")

    def screenshot(self, window):
        png = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env,
                             check=True, capture_output=True, timeout=20).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def screenshot_both(self, path):
        main, model = self.screenshot(self.main), self.screenshot(self.model)
        gap = 10
        both = Image.new("RGB", (main.width + gap + model.width, max(main.height, model.height)),
                         (40, 40, 40))
        both.paste(main, (0, 0))
        both.paste(model, (main.width + gap, 0))
        both.save(path)

    def has_figure(self):
        """True once the model window shows the yellow body on its black background."""
        picture = self.screenshot(self.model)
        return any(r > 150 and g > 120 and b < 80 for r, g, b in picture.getdata())

    # --- pointer and keys ------------------------------------------------------------
    def pointer_to(self, window, x, y):
        self.xdotool("mousemove", "--window", window, x, y)
        time.sleep(0.03)

    def click(self, window, x, y, button=1):
        self.pointer_to(window, x, y)
        self.xdotool("click", button)
        time.sleep(0.05)

    def drag(self, window, button, start, end, steps=4):
        self.pointer_to(window, *start)
        self.xdotool("mousedown", button)
        time.sleep(0.03)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.xdotool("mousemove", "--window", window, x, y)
            time.sleep(0.03)
        self.xdotool("mouseup", button)
        time.sleep(0.05)

    def key(self, window, *keys):
        geometry = self.geometry(window)
        self.pointer_to(window, geometry[2] // 2, geometry[3] // 2)
        self.xdotool("key", *keys)
        time.sleep(0.05)

    def close_request(self, window):
        """What a window manager sends when the user clicks a window's close button."""
        target = self.x.create_resource_object("window", window)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=target, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        target.send_event(event)
        self.x.flush()

    def wait_exit(self, timeout=10):
        return self.process.wait(timeout=timeout)

    # --- list, menus and choosers -----------------------------------------------------
    LIST_LINE_HEIGHT = 13

    def pick_list_line(self, line, add=False):
        """Clicks line `line` (from 1) of the control list; with add, ctrl-clicks it."""
        y = 25 + 3 + (line - 1) * self.LIST_LINE_HEIGHT + self.LIST_LINE_HEIGHT // 2
        if add:
            self.pointer_to(self.main, 60, y)
            self.xdotool("keydown", "ctrl", "click", 1, "keyup", "ctrl")
            time.sleep(0.05)
        else:
            self.click(self.main, 60, y)

    def popup_windows(self):
        root = self.x.screen().root
        found = []
        for child in root.query_tree().children:
            attributes = child.get_attributes()
            if attributes.override_redirect and attributes.map_state == X.IsViewable:
                geometry = child.get_geometry()
                found.append((child.id, geometry.x, geometry.y, geometry.width, geometry.height))
        return found

    def pick_menu(self, menu, item):
        self.click(self.main, MENU_TITLES[menu], 12)
        items = MENU_ITEMS[menu]
        self.wait_for(lambda: any(p[4] > 15 * len(items) for p in self.popup_windows()),
                      f"the {menu} menu")
        _, x, y, width, height = max(self.popup_windows(), key=lambda p: p[4])
        step = height / len(items)
        index = items.index(item)
        self.xdotool("mousemove", x + width // 2, int(y + step * (index + 0.5)))
        time.sleep(0.05)
        self.xdotool("click", 1)
        time.sleep(0.1)

    def answer_chooser(self, title, path):
        """Pastes path into the name field of the open chooser titled `title` and confirms it."""
        chooser = self.find_window(title)
        clip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-loops", "1"],
                                env=self.env, stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
        clip.stdin.write(path.encode())
        clip.stdin.close()
        time.sleep(0.1)
        self.key(chooser, "ctrl+a", "ctrl+v")
        # The paste has been fetched once xclip, in the foreground, has served it; Return
        # before the program has it would confirm what the field held before.
        clip.wait(timeout=5)
        time.sleep(0.5)
        self.xdotool("key", "Return")
        self.wait_for(lambda: not self.is_viewable(chooser), f"the chooser {title} to close")

    def field_text(self, chooser):
        """The text of the focused field of the window chooser, copied through the
        clipboard; the field is left wholly selected."""
        self.key(chooser, "ctrl+a", "ctrl+c")
        time.sleep(0.05)
        return self.run("xclip", "-selection", "clipboard", "-o")

    def type_into_chooser(self, title, name):
        """Clears the name field of the chooser titled `title`, types name key by key as a
        person would, and confirms it."""
        chooser = self.find_window(title)
        self.key(chooser, "ctrl+a", "BackSpace")
        self.xdotool("type", "--delay", 120, name)
        time.sleep(0.2)
        self.xdotool("key", "Return")
        self.wait_for(lambda: not self.is_viewable(chooser), f"the chooser {title} to close")

    def type_over_chooser(self, title, steps):
        """Sends steps (each the arguments of one xdotool command, such as ("type",
        "--delay", 120, "first.bmp") or ("key", "Left")) to the chooser titled `title` as
        they stand, with nothing cleared first, and confirms with Return."""
        chooser = self.find_window(title)
        geometry = self.geometry(chooser)
        self.pointer_to(chooser, geometry[2] // 2, geometry[3] // 2)
        for step in steps:
            self.xdotool(*step)
            time.sleep(0.05)
        time.sleep(0.2)
        self.xdotool("key", "Return")
        self.wait_for(lambda: not self.is_viewable(chooser), f"the chooser {title} to close")

    def chooser_field_after(self, item, title):
        """The text the name field of the chooser titled `title`, opened by the File menu's
        item, opens with, copied through the clipboard; the chooser is then cancelled."""
        self.pick_menu("File", item)
        chooser = self.find_window(title)
        text = self.field_text(chooser)
        self.key(chooser, "Escape")
        self.wait_for(lambda: not self.is_viewable(chooser), f"the chooser {title} to close")
        return text

    def wait_for_file(self, path):
        """Waits until path exists and has stopped growing."""
        sizes = []

        def settled():
            sizes.append(os.path.getsize(path) if os.path.exists(path) else -1)
            return len(sizes) > 3 and sizes[-1] > 0 and sizes[-1] == sizes[-4]

        self.wait_for(settled, path)

    def cancel_chooser(self, title):
        chooser = self.find_window(title)
        self.key(chooser, "Escape")
        self.wait_for(lambda: not self.is_viewable(chooser), f"the chooser {title} to close")

    def alert(self, timeout=20):
        """The alert box the program shows, once it is up: a small window of the program's
        title."""
        found = []

        def shown():
            for window in self.windows_named(".*"):
                if window in (self.main, self.model):
                    continue
                x, y, width, height, state = self.geometry(window)
                name = self.run("xdotool", "getwindowname", str(window)).strip()
                if state == "IsViewable" and name == PROGRAM_TITLE and width > 200 and height < 150:
                    found.append(window)
                    return True
            return False

        self.wait_for(shown, "an alert", timeout)
        return found[0]

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path) as text:
            return text.read()


class PictureCounter:
    """Counts the pictures the model window shows, by the X server's damage reports: each
    picture drawn into the window is one."""

    def __init__(self, modeler):
        self.x = modeler.x
        self.x.damage_query_version()  # the extension answers nothing before this
        window = self.x.create_resource_object("window", modeler.model)
        window.damage_create(damage.DamageReportRawRectangles)
        self.x.flush()
        self.count = 0

    def update(self):
        self.x.sync()  # every report the server has made so far is here
        while self.x.pending_events():
            if self.x.next_event().type == self.x.extension_event.DamageNotify:
                self.count += 1
        return self.count

    def drawn_in(self, seconds):
        """The pictures shown over the next seconds, and the seconds that really passed
        between the two counts (a loaded machine oversleeps)."""
        before, start = self.update(), time.monotonic()
        time.sleep(seconds)
        after = self.update()
        return after - before, time.monotonic() - start

    def wait_until_still(self, quiet=0.15, deadline=5.0):
        """Waits until no picture has been shown for quiet seconds: the window has drawn
        what the last action asked for. Fails if it still changes after deadline seconds."""
        give_up = time.time() + deadline
        last, still_since = self.update(), time.time()
        while time.time() - still_since < quiet:
            if time.time() > give_up:
                raise AssertionError(f"the model window kept changing for {deadline} s")
            time.sleep(0.02)
            if self.update() != last:
                last, still_since = self.count, time.time()

