#!/usr/bin/python3
"""Looks at what the Wayland session shows, for its end-to-end tests.

  check.py window < TREE.json
      The playfield (the window named Form1) in swaymsg's tree, as
      "X Y WIDTH HEIGHT FULLSCREEN_MODE"; nothing when it is not there.
  check.py cursor DESKTOP.png SHOT.png X Y NAME=FILE.cur ...
      Which of the cursors shows with its hot spot at (X, Y) in SHOT (the
      compositor draws the pointer into its screenshots), against DESKTOP,
      the same place without it: the name, or "none". DESKTOP "-": by the
      cursors' opaque pixels alone.
  check.py aim TABLE.log TICKS
      From the last line of the probe's IconTable log: where a living icon's
      middle will be TICKS ticks from now (the line's age counted in) if it
      does not turn, well inside the screen and below the top row, as "X Y";
      nothing if none will be.
  check.py differs A.png B.png X Y W H
      Exit code 0 when the rectangle differs between the two pictures.
  check.py plain SHOT.png
      The share of the pixels below the top row of controls that have the
      colour most of them have.
  check.py near DESKTOP.png SHOT.png RATIO
      How far SHOT is from DESKTOP below the top row of controls (RATIO
      device pixels to a logical one), where the copy went through another
      scale and back: both in blocks of 8 x 8 pixels, the 90th percentile of
      the blocks' mean difference of a channel (0 to 255). Sprites cover
      far less than a tenth of the screen.
  check.py label_height SHOT.png X0 X1 RATIO
      The height in pixels of a label's black inside (within its border),
      between columns X0 and X1 of its text: the rows within the top
      60 * RATIO where nearly every pixel is black or the text's green.
  check.py find PICTURE.gif SHOT.png ...
      The most places in any one SHOT where every opaque pixel of PICTURE
      shows.
"""
import json
import os
import struct
import sys
import time

import numpy as np
from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import screen  # noqa: E402

TICKS_PER_SECOND = 64
TOP_ROW = 40  # the button and the labels, 8 px from the top, 25 px high (logical)


def window():
    found = []

    def walk(node):
        if node.get("name") == "Form1" and node.get("pid"):
            r = node["rect"]
            found.append(f"{r['x']} {r['y']} {r['width']} {r['height']} {node.get('fullscreen_mode', 0)}")
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.load(sys.stdin))
    if found:
        print(found[0])


def cursor_images(path):
    """Each image of a cursor file as (dx, dy, colour) from its hot spot:
    colour the RGB drawn there, or None where the screen shows through.
    Screen-inverting pixels are left out."""
    data = open(path, "rb").read()
    count = struct.unpack_from("<HHH", data, 0)[2]
    images = []
    for i in range(count):
        w, h, _, _, hx, hy, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        size, _, _, _, bits = struct.unpack_from("<IiiHH", data, offset)
        if bits not in (1, 4, 8):
            continue
        colours = struct.unpack_from("<I", data, offset + 32)[0] or 1 << bits
        palette = [tuple(data[offset + size + 4 * c + k] for k in (2, 1, 0)) for c in range(colours)]
        xor_at = offset + size + 4 * colours
        xor_row = (w * bits + 31) // 32 * 4
        and_at = xor_at + xor_row * h
        and_row = (w + 31) // 32 * 4
        pixels = []
        for y in range(h):
            row = h - 1 - y  # bottom-up
            for x in range(w):
                bit = x * bits
                index = data[xor_at + row * xor_row + bit // 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1)
                transparent = data[and_at + row * and_row + x // 8] >> (7 - x % 8) & 1
                if not transparent:
                    pixels.append((x - hx, y - hy, palette[index]))
                elif index == 0:
                    pixels.append((x - hx, y - hy, None))
        images.append(pixels)
    return images


def cursor(desktop_path, shot_path, x, y, cursors):
    desktop = None if desktop_path == "-" else Image.open(desktop_path).convert("RGB").load()
    shot_image = Image.open(shot_path).convert("RGB")
    shot = shot_image.load()
    w, h = shot_image.size
    best = ("none", 0.0)
    for name, path in cursors:
        for pixels in cursor_images(path):
            expected = [((x + dx, y + dy), c) for dx, dy, c in pixels
                        if 0 <= x + dx < w and 0 <= y + dy < h and (c is not None or desktop)]
            if desktop is None:
                if len(expected) < 20:
                    continue
            else:
                expected = [(p, desktop[p] if c is None else c) for p, c in expected]
                telling = sum(1 for p, c in expected if c != desktop[p])
                if telling < 20:
                    continue  # the cursor would look like the desktop here
            fit = sum(1 for p, c in expected if shot[p] == c) / len(expected)
            if fit >= 0.9 and fit > best[1]:
                best = (name, fit)
    print(best[0])


def differs(a_path, b_path, x, y, w, h):
    a = Image.open(a_path).convert("RGB").crop((x, y, x + w, y + h))
    b = Image.open(b_path).convert("RGB").crop((x, y, x + w, y + h))
    return 0 if ImageChops.difference(a, b).getbbox() else 1


def aim(log_path, ticks):
    last = None
    with open(log_path) as f:
        for line in f:
            v = line.split()
            if len(v) == 3 + 80:
                last = v
    if not last:
        return
    # The icons have moved on since the line was written, by as many ticks
    # as have passed: on a loaded machine this script alone may take longer
    # to start than the ticks asked for.
    age = max(0.0, time.time() - os.path.getmtime(log_path))
    ticks += round(age * TICKS_PER_SECOND)
    w, h = int(last[1]), int(last[2])
    for i in range(20):
        x, y, dx, dy = (int(v) / 15 for v in last[3 + 4 * i:7 + 4 * i])
        if dx == 0:
            continue  # dead, falling
        cx, cy = x + 16 + ticks * dx, y + 16 + ticks * dy
        if 60 <= cx < w - 60 and 80 <= cy < h - 60:
            print(int(cx), int(cy))
            return


def plain(shot_path):
    packed = screen.packed(screen.rgb(shot_path)[40:])
    _, counts = np.unique(packed, return_counts=True)
    return counts.max() / packed.size


def near(desktop_path, shot_path, ratio):
    a = screen.rgb(desktop_path).astype(np.int32)
    b = screen.rgb(shot_path).astype(np.int32)
    if a.shape != b.shape:
        print(f"sizes differ: {a.shape[1]} x {a.shape[0]} and {b.shape[1]} x {b.shape[0]}")
        return None
    top = int(TOP_ROW * ratio)
    h = (a.shape[0] - top) // 8 * 8
    w = a.shape[1] // 8 * 8

    def blocks(p):
        p = p[top:top + h, :w]
        return p.reshape(h // 8, 8, w // 8, 8, 3).mean(axis=(1, 3))

    return float(np.percentile(np.abs(blocks(a) - blocks(b)).mean(axis=2), 90))


def label_height(shot_path, x0, x1, ratio):
    """The rows of a black label's inside between columns x0 and x1 of the
    top 60 logical rows: the longest run of rows nearly all black (its green
    text counts as black) with a row of its border, nearly nothing black,
    just above and just below; a black panel of the desktop's, copied with
    it, touching the border outside (GNOME Shell's top bar) is not counted."""
    rows = screen.rgb(shot_path)[: int(60 * ratio), x0:x1].astype(np.int32)
    dark = ((rows[:, :, 0] < 64) & (rows[:, :, 2] < 64)).mean(axis=1)
    longest, run = 0, 0
    for y in range(1, len(dark)):
        if dark[y] >= 0.9:
            run = run + 1 if run or dark[y - 1] <= 0.1 else 0
        else:
            if run and dark[y] <= 0.1:
                longest = max(longest, run)
            run = 0
    return longest


def main():
    command = sys.argv[1]
    if command == "window":
        window()
    elif command == "cursor":
        cursors = [tuple(arg.split("=", 1)) for arg in sys.argv[6:]]
        cursor(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), cursors)
    elif command == "aim":
        aim(sys.argv[2], int(sys.argv[3]))
    elif command == "plain":
        print(f"{plain(sys.argv[2]):.4f}")
    elif command == "find":
        print(screen.most_places(sys.argv[2], sys.argv[3:]))
    elif command == "near":
        far = near(sys.argv[2], sys.argv[3], float(sys.argv[4]))
        if far is None:
            sys.exit(1)
        print(f"{far:.1f}")
    elif command == "label_height":
        print(label_height(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])))
    elif command == "differs":
        sys.exit(differs(sys.argv[2], sys.argv[3], *(int(v) for v in sys.argv[4:8])))
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
