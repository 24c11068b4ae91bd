#!/usr/bin/python3
"""Judges what the robustness runs saw.

  check.py copy DESKTOP.png SHOT.png RATIO
      The playfield shows the desktop pixel for pixel: every pixel that
      differs lies in the row of controls along the top or where the icons
      and the burst can be. Prints the differing pixels outside the top row.
  check.py controls SHOT.png LEFT TOP
      The button and the two labels stand at their places in Form1's
      design (forms/form1.h) in a playfield whose top-left corner is at
      (LEFT, TOP) of the screenshot: the button's face, and each label
      black with its own text colour.
  check.py sprites SHOT.png ASSETS_DIR
      At least half of the twenty icon sprites show whole in the screenshot
      (of the playfield alone), each found by its live picture.
  check.py icons TABLE.log [--edges] [--max-unseen S] [--min-kills N]
                 [--max-kill-gap S] [--max-stall S] [--screen WxH]
      From the probe's IconTable lines: how long each icon stayed out of
      sight, how often each was killed and reborn, the longest any icon
      went unkilled, whether (--edges) icons went out past each edge and
      came back, and the longest gap between two lines (the probe writes
      right after a tick, so a stall of the ticks shows as a gap). In sight
      means on the screen the game's range names, or with --screen on one
      of that size.
"""
import argparse
import os
import sys

from PIL import Image, ImageChops

TWIPS = 15
ICON = 32        # icon sprite, logical pixels
BURST = 64
TOP_ROW = 40     # the button and the labels, 8 px from the top, 25 px high


def copy(desktop_path, shot_path, ratio):
    desktop = Image.open(desktop_path).convert("RGB")
    shot = Image.open(shot_path).convert("RGB")
    if desktop.size != shot.size:
        print(f"sizes differ: {desktop.size} {shot.size}")
        return 1
    w, h = desktop.size
    top = int(TOP_ROW * ratio)
    diff = ImageChops.difference(desktop.crop((0, top, w, h)), shot.crop((0, top, w, h)))
    mask = diff.convert("L").point(lambda v: 255 if v else 0)
    differing = mask.histogram()[255]
    allowed = int((20 * ICON * ICON + BURST * BURST) * ratio * ratio * 1.1)
    print(f"{differing} pixels differ below the top row (sprites allow {allowed})")
    return 0 if differing <= allowed else 1


# Where Form1's design puts the button and the labels (logical pixels from the
# window's top-left corner), and each label's text colour.
COMMAND1 = (8, 8, 105, 25)
LABELS = {"Label1": ((120, 8, 81, 25), (255, 255, 0)), "Label2": ((208, 8, 393, 25), (0, 192, 0))}


def controls(shot_path, left, top):
    shot = Image.open(shot_path).convert("RGB")
    failures = 0

    def inside(rect):
        x, y, w, h = rect
        # Within the border.
        return list(shot.crop((left + x + 2, top + y + 2, left + x + w - 2, top + y + h - 2)).getdata())

    for name, (rect, text) in LABELS.items():
        pixels = inside(rect)
        black = sum(1 for p in pixels if p == (0, 0, 0)) / len(pixels)
        lettered = sum(1 for p in pixels if p == text)
        ok = black >= 0.5 and lettered >= 10
        print(f"{name} at ({left + rect[0]}, {top + rect[1]}): {black:.2f} black, {lettered} pixels of {text}"
              + ("" if ok else "  FAIL"))
        failures += not ok
    # The face is a light grey, shaded from top to bottom by Qt's style.
    pixels = inside(COMMAND1)
    grey = sum(1 for r, g, b in pixels if r == g == b and r >= 160) / len(pixels)
    ok = grey >= 0.5
    print(f"Command1 at ({left + COMMAND1[0]}, {top + COMMAND1[1]}): {grey:.2f} light grey face"
          + ("" if ok else "  FAIL"))
    failures += not ok
    return 1 if failures else 0


def sprites(shot_path, assets):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import screen
    shot = screen.packed(screen.rgb(shot_path))
    found = sum(len(screen.Picture.from_file(os.path.join(assets, f"icon{k:02d}.gif")).places(shot))
                for k in range(1, 26))
    print(f"{found} icon sprites show whole")
    return 0 if found >= 20 // 2 else 1


def icons(path, edges, max_unseen, min_kills, max_kill_gap, max_stall, screen=None):
    rows = []
    with open(path) as f:
        for line in f:
            v = line.split()
            if len(v) != 3 + 80:
                continue  # the last line may be cut short
            rows.append((int(v[0]) / 1000.0, int(v[1]), int(v[2]),
                         [tuple(int(x) for x in v[3 + 4 * i:7 + 4 * i]) for i in range(20)]))
    if len(rows) < 10:
        print(f"only {len(rows)} samples")
        return 1
    failures = 0
    w, h = rows[0][1], rows[0][2]
    if screen:
        w, h = (int(v) for v in screen.split("x"))
    worst_unseen = 0.0
    worst_falling = 0.0
    kills = [0] * 20
    rebirths = [0] * 20
    worst_kill_gap = 0.0
    stall = max(b[0] - a[0] for a, b in zip(rows, rows[1:]))
    beyond = {"left": 0, "right": 0, "top": 0, "bottom": 0}
    back = dict(beyond)
    # A dead icon falls out of sight below the bottom and goes on falling
    # until its top passes the screen's width: on a wide screen that is many
    # ticks (168 at 7680 x 4320). Its stretch out of sight is bounded by
    # that fall at a quarter of the tick rate, so that a loaded machine's
    # slower ticks do not count as an icon lost; an alive icon's by
    # --max-unseen alone.
    fall_s = max(0, (w - h) * TWIPS / 300) / (64 / 4)
    for i in range(20):
        unseen_since = None
        unseen_alive = True
        was_alive = None
        out = None  # the edge this alive icon is beyond, if any
        last_kill = rows[0][0]
        for t, _, _, table in rows:
            x, y, dx, _ = table[i]
            px, py = x / TWIPS, y / TWIPS
            seen = px < w and py < h and px + ICON > 0 and py + ICON > 0
            alive = dx != 0
            if seen:
                unseen_since = None
            elif unseen_since is None or alive != unseen_alive:
                # Out of sight anew, or the same stretch in the other state:
                # a kill or a rebirth out of sight starts a stretch of its own.
                unseen_since, unseen_alive = t, alive
            elif alive:
                worst_unseen = max(worst_unseen, t - unseen_since)
            else:
                worst_falling = max(worst_falling, t - unseen_since)
            if was_alive is not None and alive != was_alive:
                if alive:
                    rebirths[i] += 1
                else:
                    kills[i] += 1
                    worst_kill_gap = max(worst_kill_gap, t - last_kill)
                    last_kill = t
                out = None
            was_alive = alive
            if t == rows[-1][0]:
                worst_kill_gap = max(worst_kill_gap, t - last_kill)
            if not alive:
                continue
            edge = ("left" if px < 0 else "right" if px + ICON > w else
                    "top" if py < 0 else "bottom" if py + ICON > h else None)
            if edge:
                if out != edge:
                    beyond[edge] += 1
                out = edge
            elif out:
                back[out] += 1
                out = None
    span = rows[-1][0] - rows[0][0]
    print(f"{len(rows)} samples over {span:.1f} s of a {w}x{h} screen; "
          f"longest out of sight {worst_unseen:.2f} s alive, {worst_falling:.2f} s falling, "
          f"longest unkilled {worst_kill_gap:.2f} s, "
          f"longest gap between lines {stall:.2f} s")
    print(f"kills per icon {kills}, rebirths {rebirths}")
    print(f"out past an edge {beyond}, back from it {back}")
    if max_unseen is not None and worst_unseen > max_unseen:
        print(f"FAIL: an icon stayed out of sight {worst_unseen:.2f} s")
        failures += 1
    if max_unseen is not None and worst_falling > max_unseen + fall_s:
        print(f"FAIL: a dead icon stayed out of sight {worst_falling:.2f} s, "
              f"more than its fall ({fall_s:.2f} s at a quarter of the tick rate) allows")
        failures += 1
    if min_kills is not None and min(min(kills), min(rebirths)) < min_kills:
        print(f"FAIL: some icon was killed or reborn fewer than {min_kills} times")
        failures += 1
    if max_kill_gap is not None and worst_kill_gap > max_kill_gap:
        print(f"FAIL: an icon went {worst_kill_gap:.2f} s without being killed")
        failures += 1
    if max_stall is not None and stall > max_stall:
        print(f"FAIL: the game stood still for {stall:.2f} s")
        failures += 1
    if edges:
        missing = [e for e in back if back[e] == 0]
        if missing:
            print(f"FAIL: no icon came back from the {', '.join(missing)} edge")
            failures += 1
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("copy")
    c.add_argument("desktop")
    c.add_argument("shot")
    c.add_argument("ratio", type=float)
    k = sub.add_parser("controls")
    k.add_argument("shot")
    k.add_argument("left", type=int)
    k.add_argument("top", type=int)
    p = sub.add_parser("sprites")
    p.add_argument("shot")
    p.add_argument("assets")
    i = sub.add_parser("icons")
    i.add_argument("log")
    i.add_argument("--edges", action="store_true")
    i.add_argument("--max-unseen", type=float)
    i.add_argument("--min-kills", type=int)
    i.add_argument("--max-kill-gap", type=float)
    i.add_argument("--max-stall", type=float)
    i.add_argument("--screen")
    a = parser.parse_args()
    if a.command == "copy":
        sys.exit(copy(a.desktop, a.shot, a.ratio))
    if a.command == "sprites":
        sys.exit(sprites(a.shot, a.assets))
    if a.command == "controls":
        sys.exit(controls(a.shot, a.left, a.top))
    sys.exit(icons(a.log, a.edges, a.max_unseen, a.min_kills, a.max_kill_gap, a.max_stall, a.screen))


if __name__ == "__main__":
    main()
