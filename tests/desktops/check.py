#!/usr/bin/python3
"""Starts deskhunt on a running desktop and looks at it as a user would.

  check.py settle [--class NAME[:N]]... waits until N (1) windows of each
                                        class show on the screen, painted,
                                        and the screen stands still (but for
                                        a clock)
  check.py run DESKHUNT WORKDIR OUTDIR  starts the game and checks it

`run` prints one "ok:" or "FAIL:" line per check and, last, one line
"result: ..." for the summary table; it exits non-zero if a check failed.
It checks that:
  - every frame sampled from the start until half a second after the
    playfield maps equals the desktop before start, outside the labels and
    sprites (a window shown for a moment in the wrong place, or a copy
    shifted by a panel's height, leaves far less of the screen unchanged);
  - the window covers the primary monitor exactly and no other window
    above it meets that monitor;
  - the window manager keeps it out of task bars and pagers;
  - it has the keyboard focus, and Escape ends the game with exit code 0;
  - the screen after start equals the screen before it (other monitors stay
    the live desktop), but for the labels and icons, which do show.
"""
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image
from Xlib import X
from Xlib.error import XError

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen import PRECONDITION_WAIT, Screen, unchanged  # noqa: E402

# Labels, button and the twenty icons cover some 4 % of a 1280 x 720 screen.
UNCHANGED_AT_LEAST = 0.95
# ... and at least 1 %: the label text alone is more than that.
SHOWS_AT_MOST = 0.99
SAMPLE_AFTER_MAP = 0.5


def Above(screen, window, area):
    """Viewable windows stacked above WINDOW's top level that meet AREA."""
    top = screen.top_level(window)
    children = screen.root.query_tree().children
    ids = [c.id for c in children]
    found = []
    for child in children[ids.index(top.id) + 1:]:
        try:
            a = child.get_attributes()
            if a.map_state != X.IsViewable or a.win_class != X.InputOutput:
                continue
            if Overlap(screen.rect(child), area):
                found.append(Describe(child))
        except XError:
            continue
    return found


def Overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def Describe(window):
    """The window's id and class, or those of the client a frame holds."""
    def named(w, depth):
        try:
            cls = w.get_wm_class()
            if cls or depth == 0:
                return cls
            for child in w.query_tree().children:
                cls = named(child, depth - 1)
                if cls:
                    return cls
        except XError:
            pass
        return None
    cls = named(window, 2)
    return f"0x{window.id:x} {cls[1] if cls else '(no class)'}"


def Monitors():
    """The monitors as xrandr lists them, the primary first."""
    out = subprocess.run(["xrandr", "--listactivemonitors"], capture_output=True, text=True).stdout
    monitors = []
    for line in out.splitlines()[1:]:
        fields = line.split()
        geometry = fields[2]
        size, x, y = geometry.split("+")
        w, h = (int(v.split("/")[0]) for v in size.split("x"))
        primary = "*" in fields[1]
        monitors.append((primary, (int(x), int(y), w, h)))
    monitors.sort(key=lambda m: not m[0])
    return [m[1] for m in monitors]


def Rows(area):
    """AREA in an image of every fourth row."""
    x, y, w, h = area
    return (x, y // 4, w, (h + 3) // 4)


def Shift(before, after):
    """The offset (dx, dy) at which a patch of AFTER best matches BEFORE."""
    h, w = before.shape[:2]
    size, reach = 64, 48
    cx, cy = w // 2 - size // 2, h // 2 - size // 2
    patch = after[cy:cy + size, cx:cx + size]
    best, where = -1.0, (0, 0)
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            y, x = cy - dy, cx - dx
            if y < 0 or x < 0 or y + size > h or x + size > w:
                continue
            share = np.all(before[y:y + size, x:x + size] == patch, axis=2).mean()
            if share > best:
                best, where = share, (dx, dy)
    return where, best


def Save(pixels, path):
    Image.fromarray(pixels).save(path)


def ShownAsDrawn(screen, window):
    """Whether the part of WINDOW on the screen shows what the window has
    drawn: a compositor that has not painted it yet still shows what lay
    there before. A clock in it may tick between the two pictures."""
    x, y, w, h = screen.rect(window)
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, screen.width), min(y + h, screen.height)
    own = screen.window_pixels(window, (x0 - x, y0 - y, x1 - x0, y1 - y0))
    if own is None:
        return False
    return unchanged(own, screen.grab()[y0:y1, x0:x1]) >= 0.98


def OnScreen(screen, window):
    try:
        return Overlap(screen.rect(window), (0, 0, screen.width, screen.height))
    except XError:
        return False


def Settle(screen, classes):
    deadline = time.time() + PRECONDITION_WAIT
    # NAME[:COUNT]: as many windows of that class on the screen (a panel
    # may keep a window of its own far outside it), each painted.
    for wanted in classes:
        name, _, count = wanted.partition(":")
        count = int(count or 1)
        while True:
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", name],
                                 capture_output=True, text=True).stdout.split()
            windows = [w for w in map(screen.window, ids) if OnScreen(screen, w)]
            if len(windows) >= count and all(ShownAsDrawn(screen, w) for w in windows):
                break
            if time.time() > deadline:
                sys.exit(f"settle: {len(windows)} of {count} windows of class {name} on the screen, "
                         f"{sum(ShownAsDrawn(screen, w) for w in windows)} of them shown as drawn")
            time.sleep(0.1)
    # Still for a second and a half: panels draw their pieces one by one.
    last, still_since = screen.grab(), time.time()
    while time.time() - still_since < 1.5:
        if time.time() > deadline:
            sys.exit("settle: the screen never stood still")
        time.sleep(0.1)
        now = screen.grab()
        # A clock or a load meter may go on ticking in a corner.
        if 1.0 - unchanged(last, now) > 0.002:
            last, still_since = now, time.time()


def Run(screen, deskhunt, workdir, outdir):
    failures = []

    def check(ok, what):
        print(("ok: " if ok else "FAIL: ") + what, flush=True)
        if not ok:
            failures.append(what)

    monitors = Monitors()
    primary = monitors[0]
    before = screen.grab()
    Save(before, os.path.join(outdir, "before.png"))
    log = open(os.path.join(outdir, "deskhunt.log"), "w")
    game = subprocess.Popen([deskhunt], cwd=workdir, stdout=log, stderr=subprocess.STDOUT)

    # Every frame until half a second after the playfield maps.
    window, mapped_at, frames, worst = None, None, 0, None
    deadline = time.time() + PRECONDITION_WAIT
    while mapped_at is None or time.time() - mapped_at < SAMPLE_AFTER_MAP:
        if time.time() > deadline or game.poll() is not None:
            break
        if window is None:
            window = screen.window_named("Form1")
        elif mapped_at is None and screen.viewable(window):
            mapped_at = time.time()
        frame = screen.grab()
        frames += 1
        # Every fourth row while sampling, to sample often; the worst frame
        # is measured in full below.
        share = min(unchanged(before[::4], frame[::4], Rows(m)) for m in monitors)
        if worst is None or share < worst[0]:
            worst = (share, frame)
        time.sleep(0.002)
    if mapped_at is None:
        check(False, "the playfield never showed" + (
            f" (exit code {game.poll()})" if game.poll() is not None else ""))
        game.kill()
        game.wait()
        print("result: geometry=- unchanged=- worst_frame=- shift=- type=- states=-")
        return 1
    Save(worst[1], os.path.join(outdir, "worst_frame.png"))
    worst = (min(unchanged(before, worst[1], m) for m in monitors), worst[1])
    shift = "0,0"
    if worst[0] < UNCHANGED_AT_LEAST:
        x, y, w, h = primary
        (dx, dy), match = Shift(before[y:y + h, x:x + w], worst[1][y:y + h, x:x + w])
        shift = f"{dx},{dy}" if match > 0.9 else "?"
    check(worst[0] >= UNCHANGED_AT_LEAST,
          f"{frames} frames sampled to {SAMPLE_AFTER_MAP} s after the map: the worst left "
          f"{worst[0]:.3f} of a monitor unchanged (best offset {shift})")

    rect = screen.rect(window)
    check(rect == primary, f"window at {rect}, the primary monitor is {primary}")
    above = Above(screen, window, primary)
    check(not above, "nothing above the playfield" if not above else
          "above the playfield: " + "; ".join(above))
    states = screen.atoms(window, "_NET_WM_STATE")
    kinds = screen.atoms(window, "_NET_WM_WINDOW_TYPE")
    short = lambda names, prefix: "+".join(n.replace(prefix, "") for n in names) or "none"
    managed = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                             capture_output=True, text=True).stdout.find("window id") >= 0
    if managed:
        check("_NET_WM_STATE_SKIP_TASKBAR" in states and "_NET_WM_STATE_SKIP_PAGER" in states,
              f"kept out of task bars and pagers, states {short(states, '_NET_WM_STATE_')}")

    focus_deadline = time.time() + PRECONDITION_WAIT
    while not screen.focused_in(window) and time.time() < focus_deadline:
        time.sleep(0.02)
    focused = screen.focused_in(window)
    check(focused, "the playfield has the keyboard focus")

    # The game's own pixels must show too: a compositor that lags (kwin's,
    # on a loaded machine with software GL) can keep showing the desktop as
    # it was, which would pass for a perfect copy. It is given a moment.
    show_deadline = time.time() + PRECONDITION_WAIT
    while True:
        after = screen.grab()
        share = unchanged(before, after, primary)
        if share <= SHOWS_AT_MOST or time.time() > show_deadline:
            break
        time.sleep(0.05)
    Save(after, os.path.join(outdir, "after.png"))
    check(share <= SHOWS_AT_MOST, "the labels and icons show" if share <= SHOWS_AT_MOST else
          "the labels and icons never showed: the screen stayed as it was before start")
    check(share >= UNCHANGED_AT_LEAST, f"{share:.3f} of the primary monitor unchanged after start")
    for other in monitors[1:]:
        rest = unchanged(before, after, other)
        check(rest >= 0.999, f"the other monitor {other}: {rest:.3f} unchanged")

    subprocess.run(["xdotool", "key", "Escape"])
    try:
        status = game.wait(timeout=5)
    except subprocess.TimeoutExpired:
        game.kill()
        status = "none, still running 5 s after Escape"
    check(status == 0, f"Escape ends the game, exit code {status}")
    print(f"result: geometry={rect[2]}x{rect[3]}+{rect[0]}+{rect[1]} unchanged={share:.3f} "
          f"worst_frame={worst[0]:.3f} shift={shift} type={short(kinds, '_NET_WM_WINDOW_TYPE_')} "
          f"states={short(states, '_NET_WM_STATE_')} focus={'yes' if focused else 'no'}")
    return 1 if failures else 0


def main():
    screen = Screen()
    if sys.argv[1] == "settle":
        classes = [sys.argv[i + 1] for i, a in enumerate(sys.argv) if a == "--class"]
        Settle(screen, classes)
        return 0
    if sys.argv[1] == "run":
        return Run(screen, *sys.argv[2:5])
    sys.exit(f"unknown command {sys.argv[1]}")


if __name__ == "__main__":
    sys.exit(main())
