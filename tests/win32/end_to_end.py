#!/usr/bin/python3
"""End-to-end checks of deskhunt.exe under wine, on the X server of
tests/support/with_display.sh (DISPLAY, PULSE_SERVER, DESKHUNT_TEST_DIR).

  end_to_end.py --exe deskhunt.exe --sound Glass3.wav --assets assets/
                --desktop-tool desktop_window
  end_to_end.py --folder UNPACKED/ --assets assets/ --desktop-tool desktop_window

The game is copied with Glass3.wav into a folder of its own (or, with
--folder, used as it lies in a folder that holds both, such as the
unpacked download) and started there, as a player would. What is checked, from outside only (screen grabs,
the pointer, the sound sink, the exit code):

  * the playfield covers the screen and has no task-bar button;
  * it shows the desktop copy pixel for pixel, with the design's labels on
    top and live icons on it, and moving icons leave no trail;
  * the pointer is the large sight over the playfield and a label, the
    arrow over the button;
  * a pointer sweep kills icons: dead-icon pictures show up, the score
    label changes and the glass sound is heard;
  * Escape ends the program with exit code 0, and so do Enter, Space and a
    click on the button; a click on the playfield does not;
  * the playfield leaves the screen at once when the program ends;
  * with --escape-at-start only: Escape pressed the moment the playfield
    shows ends the program (run it under a window manager);
  * with --dpi N (Wine's LogPixels set to N for the run): the copy still
    pixel for pixel, the button, the labels and the icons N / 96 times their
    design size where the design puts them, and every text whole.

Prints one line per check and a closing 'N passed, N failed' line; exits
non-zero if any check failed. Needs Debian's python3-xlib, python3-numpy
and python3-pil, xdotool, parec, and for --dpi tesseract with its Russian data.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen import (PRECONDITION_WAIT, Picture, Screen, ink, packed, reads_as,  # noqa: E402
                    text_readings)

# Form1's design in pixels (15 twips to a pixel).
BUTTON = (8, 8, 105, 25)     # Command1: left, top, width, height
LABEL1 = (120, 8, 81, 25)    # the score
LABEL2 = (208, 8, 393, 25)
TOP_BAR_BOTTOM = 40          # everything above lies in the row of controls
ICON_PIXELS = 32
ICON_COUNT = 20

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("PASS " if ok else "FAIL ") + name + (": " + detail if detail else ""), flush=True)
    return ok


# -- the known desktop -------------------------------------------------------

def desktop_pattern(width, height):
    """A busy picture with no pure black, white or fully saturated colour, so
    the icons' own colours are easy to tell from it."""
    y, x = np.mgrid[0:height, 0:width]
    r = 40 + (x * 180) // max(1, width - 1)
    g = 40 + (y * 180) // max(1, height - 1)
    b = 60 + ((x // 5 + y // 3) % 7) * 20 + ((x + y) % 2) * 9
    return np.stack([r, g, b], axis=-1).astype(np.uint8)


def write_ppm(path, picture):
    h, w, _ = picture.shape
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (w, h))
        out.write(picture.tobytes())


def frame_box(drawn, box):
    """The outermost lines, within 3 pixels either side of each edge of
    `box`, along which (nearly) every pixel is drawn: the control's own
    rectangle, as (left, right, top, bottom), inclusive."""
    left, top, right, bottom = box
    light = drawn
    found = []
    for edge, lines in (("left", [(None, x) for x in range(left - 3, left + 4)]),
                        ("right", [(None, x) for x in range(right + 3, right - 4, -1)]),
                        ("top", [(y, None) for y in range(top - 3, top + 4)]),
                        ("bottom", [(y, None) for y in range(bottom + 3, bottom - 4, -1)])):
        at = None
        for (y, x) in lines:
            if x is not None:
                run = light[top + 3:bottom - 3, x]
            else:
                run = light[y, left + 3:right - 3]
            if run.size and run.mean() > 0.9:
                at = x if x is not None else y
                break
        found.append(at)
    return tuple(found)


# -- the program -------------------------------------------------------------

class Game:
    def __init__(self, folder, log):
        self.log = open(log, "ab")
        self.proc = subprocess.Popen(["wine", "deskhunt.exe"], cwd=folder,
                                     stdout=self.log, stderr=self.log)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.running():
            self.proc.send_signal(signal.SIGTERM)
            if self.wait_exit(5) is None:
                self.proc.kill()
                self.proc.wait()


def wait_for_window(screen, game, timeout=PRECONDITION_WAIT):
    end = time.time() + timeout
    while time.time() < end and game.running():
        window = screen.window_named("Form1", viewable_only=True)
        if window is not None:
            return window
        time.sleep(0.1)
    return None


def wait_until(condition, timeout):
    """The moment `condition` first held, or None if it did not within
    `timeout` seconds."""
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return time.time()
        time.sleep(0.01)
    return None


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def sweep_moves(width, height):
    """A raster over the screen below the controls, rows 24 px apart (less
    than an icon), points 12 px apart, alternating direction."""
    moves = []
    for row, y in enumerate(range(TOP_BAR_BOTTOM + 8, height, 24)):
        xs = list(range(0, width, 12))
        if row % 2:
            xs.reverse()
        for x in xs:
            moves += ["mousemove", x, y]
    return moves


class SoundListener:
    """The loudest sample on the test sink while it listens. The samples are
    read as they come, so none are lost in a buffer when it stops."""

    def __init__(self):
        self.peak = 0
        self.proc = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", "--channels=1", "--rate=44100",
             "--latency-msec=20", "-d", "t.monitor"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.thread = threading.Thread(target=self._read)
        self.thread.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read(4410 * 2)
            if not chunk:
                return
            samples = np.frombuffer(chunk[: len(chunk) // 2 * 2], dtype="<i2")
            if samples.size:
                self.peak = max(self.peak, int(np.abs(samples.astype(np.int32)).max()))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()
        self.thread.join()
        return self.peak


# -- the checks --------------------------------------------------------------

def show_desktop(args, screen, scratch, at=""):
    """The busy picture, shown on the desktop by the desktop tool: (the
    picture, the tool's process), or None when it did not show."""
    picture = desktop_pattern(screen.width, screen.height)
    ppm = os.path.join(scratch, "desktop.ppm")
    write_ppm(ppm, picture)
    desktop = subprocess.Popen([args.desktop_tool, ppm], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    if desktop.stdout.readline().strip() != "ready":
        check("the known picture shows on the desktop" + at, False)
        desktop.kill()
        desktop.wait()
        return None
    return picture, desktop


def main_run(args, screen, folder, scratch):
    shown = show_desktop(args, screen, scratch)
    if shown is None:
        return
    picture, desktop = shown
    xdotool("mousemove", 60, 20)  # over the button: no icon is touched

    # Listening from before the start: a monitor joined while the sink is
    # idle sometimes hears nothing of a stream that starts later.
    listener = SoundListener()
    game = Game(folder, os.path.join(scratch, "wine.log"))
    try:
        window = wait_for_window(screen, game)
        if not check("the playfield window appears", window is not None):
            return
        time.sleep(1.0)
        # From here on only the copy can show the picture.
        desktop.terminate()
        desktop.wait()
        time.sleep(0.3)

        at = screen.rect(window)
        check("the playfield covers the screen exactly", at == (0, 0, screen.width, screen.height),
              "at ({}, {}), {} x {}".format(*at))
        unmanaged = window.get_attributes().override_redirect
        check("the playfield has no task-bar button",
              unmanaged or "_NET_WM_STATE_SKIP_TASKBAR" in screen.atoms(window, "_NET_WM_STATE"),
              "override-redirect" if unmanaged else "_NET_WM_STATE_SKIP_TASKBAR")

        dead = Picture.from_file(os.path.join(args.assets, "icon00.gif"))
        live = [Picture.from_file(os.path.join(args.assets, f"icon{k:02d}.gif")) for k in range(1, 26)]

        shot = screen.grab()
        Image.fromarray(shot).save(os.path.join(args.shots, "win32_start.png"))
        below = slice(TOP_BAR_BOTTOM, None)
        same = np.all(shot[below] == picture[below], axis=-1)
        check("the desktop copy shows pixel for pixel", same.mean() > 0.95,
              f"{same.mean():.1%} of the pixels below the controls equal the desktop")
        sp = packed(shot)
        x, y, w, h = LABEL1
        label = shot[y + 2:y + h - 2, x + 2:x + w - 2]
        check("the score label lies over the copy with its black background",
              np.all(label == 0, axis=-1).mean() > 0.6)
        lives = sum(len(t.places(sp)) for t in live)
        check("live icons show on the copy", lives >= ICON_COUNT // 2, f"{lives} found whole")
        check("no dead icon before the pointer moved over one", not dead.places(sp))
        check("no sound before the first kill", listener.peak == 0, f"peak {listener.peak}")

        time.sleep(1.5)
        later = screen.grab()
        Image.fromarray(later).save(os.path.join(args.shots, "win32_moving.png"))
        changed = np.any(later[below] != picture[below], axis=-1).sum()
        check("moving icons leave no trail", changed <= ICON_COUNT * ICON_PIXELS * ICON_PIXELS,
              f"{changed} pixels differ from the desktop, twenty icons cover at most "
              f"{ICON_COUNT * ICON_PIXELS * ICON_PIXELS}")
        check("the icons move", np.any(later[below] != shot[below]))

        # Pointer shapes: the large sight over the playfield and a label,
        # the button's arrow over the button.
        shapes = {}
        for name, (px, py) in {"button": (60, 20), "label": (LABEL2[0] + 20, 20)}.items():
            xdotool("mousemove", px, py)
            time.sleep(0.3)
            shapes[name] = screen.cursor()
        # An icon may wander under any one point of the bare playfield (and
        # show the small sight there): the playfield's pointer is the one
        # most of a few points far apart show.
        bare = []
        for px, py in ((screen.width - 40, 20), (screen.width - 40, screen.height - 40),
                       (40, screen.height - 40), (screen.width // 2, screen.height // 2),
                       (screen.width // 4, screen.height - 100)):
            xdotool("mousemove", px, py)
            time.sleep(0.3)
            bare.append(screen.cursor())
        shapes["playfield"] = max(bare, key=bare.count)
        large_hot = shapes["playfield"][2:4]
        # The cursor file's 16-colour image, its hot spot on the cross.
        check("the large sight over the playfield", shapes["playfield"][:2] == (32, 32) and
              large_hot == (16, 15), f"hot spot {large_hot}")
        check("the large sight over a label", shapes["label"] == shapes["playfield"])
        check("another pointer over the button", shapes["button"] != shapes["playfield"])

        # The sweep, with screen grabs and a sound recording alongside.
        baseline_label = screen.grab()[y:y + h, x:x + w]
        seen = {"dead": 0, "score": False}
        stop = threading.Event()

        def watch():
            while not stop.is_set():
                frame = screen_watch.grab()
                found = dead.places(frame)
                if found and len(found) > seen["dead"]:
                    seen["dead"] = len(found)
                    Image.fromarray(frame).save(os.path.join(args.shots, "win32_kills.png"))
                if not np.array_equal(frame[y:y + h, x:x + w], baseline_label):
                    seen["score"] = True

        screen_watch = Screen()
        watcher = threading.Thread(target=watch)
        watcher.start()
        time.sleep(0.3)
        moves = sweep_moves(screen.width, screen.height)
        for chunk in range(0, len(moves), 300):
            xdotool(*moves[chunk:chunk + 300])
        time.sleep(1.0)  # the last kill's sound, on its way to the recording
        stop.set()
        watcher.join()
        level = listener.stop()
        check("a pointer sweep kills icons: dead icons show", seen["dead"] > 0,
              f"up to {seen['dead']} dead icons in one grab")
        check("a kill changes the score label", seen["score"])
        check("the glass sound plays", level > 1000, f"peak {level} of 32767")

        check("still running after the sweep", game.running())
        xdotool("mousemove", screen.width // 2, screen.height // 2)
        # The button is the one part of the playfield that stays as it is
        # from one tick to the next.
        bx, by, bw, bh = BUTTON
        button = lambda: screen.grab()[by:by + bh, bx:bx + bw]  # noqa: E731
        before = button()
        xdotool("key", "Escape")
        pressed = time.time()
        gone = wait_until(lambda: not np.array_equal(button(), before), 5)
        code = game.wait_exit(15)
        check("Escape from over the playfield ends the program with exit code 0", code == 0,
              f"exit code {code}")
        check("the playfield leaves the screen at once", gone is not None and gone - pressed < 0.5,
              "gone after " + (f"{gone - pressed:.2f} s" if gone else "more than 5 s"))
    finally:
        game.stop()
        listener.stop()
        if desktop.poll() is None:
            desktop.terminate()
            desktop.wait()


def set_dpi(dpi):
    """Wine's screen resolution for the programs started from now on."""
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)


def grabs(screen, count=5, apart=0.4):
    """`count` grabs of the screen, `apart` seconds apart."""
    shots = []
    for k in range(count):
        if k:
            time.sleep(apart)
        shots.append(screen.grab())
    return shots


def still_picture(shots):
    """The screen without what moves: each pixel's median over the grabs.
    An icon crosses its own width in less time than lies between two, so it
    stays on no pixel for most of them."""
    return np.median(np.stack(shots), axis=0).astype(np.uint8)


def scaled_template(path, dpi):
    """An icon picture as a screen of `dpi` shows it: by its nearest pixels,
    dpi / 96 times its size."""
    picture = np.array(Image.open(path).convert("RGBA"))
    size = round(picture.shape[0] * dpi / 96)
    # The source pixel under each pixel's centre, in whole numbers (Pillow's
    # own NEAREST rounds a centre that falls on a pixel edge the other way).
    rows = [((2 * i + 1) * picture.shape[0]) // (2 * size) for i in range(size)]
    return Picture(picture[np.ix_(rows, rows)])


def dpi_run(args, screen, folder, scratch, dpi):
    set_dpi(dpi)
    scale = dpi / 96
    at = f" at {dpi} dpi"

    def design_box(rect):
        x, y, w, h = rect
        return (round(x * scale), round(y * scale), round((x + w) * scale), round((y + h) * scale))

    shown = show_desktop(args, screen, scratch, at)
    if shown is None:
        return
    picture, desktop = shown
    xdotool("mousemove", screen.width - 5, screen.height - 5)
    game = Game(folder, os.path.join(scratch, "wine.log"))
    try:
        window = wait_for_window(screen, game)
        if not check("the playfield window appears" + at, window is not None):
            return
        time.sleep(1.0)
        desktop.terminate()
        desktop.wait()
        time.sleep(0.3)
        geometry = window.get_geometry()
        check("the playfield covers the screen in its physical pixels" + at,
              (geometry.width, geometry.height) == (screen.width, screen.height),
              f"{geometry.width} x {geometry.height}")
        shot = screen.grab()
        Image.fromarray(shot).save(os.path.join(args.shots, f"win32_{dpi}dpi.png"))
        below = slice(round(TOP_BAR_BOTTOM * scale), None)
        same = np.all(shot[below] == picture[below], axis=-1)
        check("the desktop copy shows pixel for pixel" + at, same.mean() > 0.95,
              f"{same.mean():.1%} of the pixels below the controls equal the desktop")

        # The layout: each control's frame where the design's pixels, times
        # the scale, put it (give or take the pixel a half rounds to). The
        # icons wander, and one passing beside a frame would pass for it, so
        # the controls are read from a still picture: each pixel as most of
        # a few grabs some way apart show it.
        shots = grabs(screen)
        still = still_picture(shots)
        # What lies inside each frame besides the text: the button's focus
        # rectangle, the labels' single line.
        for name, rect, inside, text in (("Command1", BUTTON, 4, "Escape - Выход"),
                                         ("Label1", LABEL1, 2, None),
                                         ("Label2", LABEL2, 2,
                                          "Наведи прицел на значок, и он погибнет!")):
            box = design_box(rect)
            frame = frame_box(np.any(still != picture, axis=-1), box)
            check(f"{name}'s frame where the design puts it" + at,
                  None not in frame and all(abs(f - b) <= 1 for f, b in zip(frame, (
                      box[0], box[2] - 1, box[1], box[3] - 1))),
                  f"frame left, right, top, bottom {frame}, design {box}")
            # Inside what lies inside the frame: the text with room on every
            # side, so no letter is cut off. How far it keeps from the frame
            # is the face's to say (a taller one reaches nearer the edges).
            inset = round(inside * scale)
            inner = still[box[1] + inset:box[3] - inset, box[0] + inset:box[2] - inset]
            drawn, _ = ink(inner)
            h, w = inner.shape[:2]
            whole = (drawn is not None and drawn[0] > 0 and drawn[1] > 0
                     and drawn[2] < w and drawn[3] < h)
            check(f"{name}'s text lies whole inside it" + at, whole,
                  f"ink {drawn} in {w} x {h}")
            if text is not None:
                readings = text_readings(inner)
                check(f"{name} reads \"{text}\"" + at, reads_as(text, readings),
                      f"read {' | '.join(map(repr, readings))}")

        live = [scaled_template(os.path.join(args.assets, f"icon{k:02d}.gif"), dpi)
                for k in range(1, 26)]
        # Icons wander off the edges and over one another; the grab that
        # shows the most of them whole counts.
        lives = max(sum(len(t.places(packed(s))) for t in live) for s in shots)
        size = round(ICON_PIXELS * scale)
        check(f"live icons show at {size} x {size}" + at, lives >= ICON_COUNT // 2,
              f"{lives} found whole in the best of {len(shots)} grabs")
        xdotool("key", "Escape")
        code = game.wait_exit(15)
        check("Escape ends the program with exit code 0" + at, code == 0, f"exit code {code}")
    finally:
        game.stop()
        if desktop.poll() is None:
            desktop.terminate()
            desktop.wait()


# How each way of pressing Command1 is done, and what it should do.
ENDINGS = [
    ("Enter on the focused button", [["key", "Return"]], True),
    ("Space on the focused button", [["key", "space"]], True),
    ("a click on the button", [["mousemove", 60, 20], ["click", 1]], True),
    ("a click on the playfield", [["mousemove", 900, 650], ["click", 1]], False),
]


def ending_runs(screen, folder, scratch):
    for name, actions, ends in ENDINGS:
        game = Game(folder, os.path.join(scratch, "wine.log"))
        try:
            if not check(f"the playfield appears ({name})",
                         wait_for_window(screen, game) is not None):
                continue
            time.sleep(0.8)
            for action in actions:
                xdotool(*action)
            code = game.wait_exit(10 if ends else 2)
            if ends:
                check(f"{name} ends the program with exit code 0", code == 0,
                      f"exit code {code}")
            else:
                check(f"{name} does not end the program", code is None)
                xdotool("key", "Escape")
                check("... and Escape then does", game.wait_exit(10) == 0)
        finally:
            game.stop()


def escape_at_start_runs(screen, folder, scratch):
    """Escape pressed the moment the playfield shows, as under a window
    manager the playfield must take the keyboard at start."""
    for run in range(2):
        game = Game(folder, os.path.join(scratch, "wine.log"))
        try:
            window = wait_for_window(screen, game)
            if not check(f"the playfield appears (start {run + 1})", window is not None):
                continue
            shown = time.time()
            focused = wait_until(lambda: screen.focused_in(window), PRECONDITION_WAIT)
            check(f"the playfield takes the keyboard at start (start {run + 1})",
                  focused is not None,
                  f"after {focused - shown:.2f} s" if focused else
                  f"not within {PRECONDITION_WAIT} s")
            xdotool("key", "Escape")
            code = game.wait_exit(10)
            check(f"Escape right after start ends the program with exit code 0 (start {run + 1})",
                  code == 0, f"exit code {code}")
        finally:
            game.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--sound")
    parser.add_argument("--folder", help="start the deskhunt.exe that lies here, in this folder")
    parser.add_argument("--assets", required=True)
    parser.add_argument("--desktop-tool", required=True)
    parser.add_argument("--shots", default=None, help="where to keep the screen grabs")
    parser.add_argument("--escape-at-start", action="store_true",
                        help="only check that Escape right after start ends the program")
    parser.add_argument("--dpi", type=int, action="append", default=[],
                        help="also check the playfield at this resolution (Wine's LogPixels)")
    args = parser.parse_args()

    scratch = os.environ.get("DESKHUNT_TEST_DIR") or "/tmp"
    args.shots = args.shots or scratch
    os.makedirs(args.shots, exist_ok=True)
    if args.folder:
        folder = os.path.abspath(args.folder)
    elif args.exe and args.sound:
        folder = os.path.join(scratch, "Deskhunt")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(args.exe, os.path.join(folder, "deskhunt.exe"))
        shutil.copy(args.sound, os.path.join(folder, "Glass3.wav"))
    else:
        parser.error("give --folder, or --exe and --sound")

    screen = Screen()
    if args.escape_at_start:
        escape_at_start_runs(screen, folder, scratch)
    else:
        main_run(args, screen, folder, scratch)
        ending_runs(screen, folder, scratch)
    if args.dpi:
        for dpi in args.dpi:
            dpi_run(args, screen, folder, scratch, dpi)
        set_dpi(96)

    passed = sum(results)
    failed = len(results) - passed
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
