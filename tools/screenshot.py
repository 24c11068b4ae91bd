#!/usr/bin/python3
"""Takes the README's screenshot of the game in play, with make_screenshot.sh.

  screenshot.py capture SECONDS DIR       frames of the screen, each with the
                                          pointer the X server shows (XFixes),
                                          as DIR/NNN.ppm and NNN.pointer.png,
                                          and where it was in DIR/pointer.txt:
                                          one, and more until SECONDS have passed
  screenshot.py pick ASSETS DIR OUT.png   the best of DIR's frames, with the
                                          pointer drawn in: the score showing
                                          a number other than the one in
                                          DIR/start.ppm, a dead icon falling,
                                          then if it can a burst by the
                                          pointer, a score of two digits, and
                                          the most wandering icons. Exit code
                                          0; 3 if the frame lacks the burst or
                                          the two digits; 1 if none has the
                                          first two
"""
import glob
import os
import sys
import time

import numpy as np
from PIL import Image
from Xlib import X, display
from Xlib.ext import xfixes  # noqa: F401 (adds the XFixes requests)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from screen import Picture  # noqa: E402


def places(picture_path, frame):
    """The top-left corners where the picture file shows in the RGB frame."""
    return Picture.from_file(picture_path).places(frame)

# Label1, the score, in pixels at 96 dots per inch (its place in twips / 15).
SCORE_BOX = (120, 8, 201, 33)
DEAD_ICON = "icon00.gif"
BURSTS = [f"burst{i}.gif" for i in range(4)]
LIVE_ICONS = [f"icon{i:02}.gif" for i in range(1, 27)]
# How near the pointer's hot spot a burst must lie, in pixels, to show
# where the kill was.
NEAR_POINTER = 48
# Bright pixels a digit adds to the score box, at the least (a "1" adds some
# 25 at 96 dots per inch): the score showing more than the start's one digit.
DIGIT_INK = 15
INCOMPLETE = 3


def grab(d, root, width, height):
    """The screen as RGB, and the pointer the server shows over it: its
    picture (RGBA) and where its top left corner lies."""
    raw = root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    shot = np.frombuffer(raw, np.uint8).reshape(height, width, 4)[:, :, 2::-1]
    cursor = d.xfixes_get_cursor_image(root)
    argb = np.array(cursor.cursor_image, dtype=np.uint32).reshape(cursor.height, cursor.width)
    rgba = np.stack([(argb >> s) & 0xFF for s in (16, 8, 0, 24)], axis=-1).astype(np.uint8)
    return (Image.fromarray(np.ascontiguousarray(shot), "RGB"), Image.fromarray(rgba, "RGBA"),
            (cursor.x - cursor.xhot, cursor.y - cursor.yhot), (cursor.x, cursor.y))


def with_pointer(frame, pointer, corner):
    """The frame with the pointer's picture (premultiplied, as XFixes gives
    it) laid over it at corner."""
    shot = np.asarray(frame, dtype=np.float64).copy()
    rgba = np.asarray(pointer, dtype=np.float64)
    h, w = shot.shape[:2]
    left, top = corner
    x0, y0 = max(left, 0), max(top, 0)
    x1, y1 = min(left + rgba.shape[1], w), min(top + rgba.shape[0], h)
    if x0 < x1 and y0 < y1:
        part = rgba[y0 - top:y1 - top, x0 - left:x1 - left]
        shot[y0:y1, x0:x1] = part[..., :3] + shot[y0:y1, x0:x1] * (1 - part[..., 3:] / 255)
    return Image.fromarray(np.clip(shot + 0.5, 0, 255).astype(np.uint8), "RGB")


def capture(seconds, out_dir):
    d = display.Display()
    d.xfixes_query_version()  # XFixes answers nothing before it is asked its version
    root = d.screen().root
    geometry = root.get_geometry()
    end = time.monotonic() + seconds
    n = 0
    with open(os.path.join(out_dir, "pointer.txt"), "a") as pointers:
        while n == 0 or time.monotonic() < end:
            # The frames are judged without the pointer, which may cover what
            # they look for; PPM is quick to write, so the frames come close.
            frame, pointer, (left, top), (x, y) = grab(d, root, geometry.width, geometry.height)
            frame.save(os.path.join(out_dir, f"{n:03}.ppm"))
            pointer.save(os.path.join(out_dir, f"{n:03}.pointer.png"))
            print(f"{n:03} {left} {top} {x} {y}", file=pointers)
            n += 1
    print(n)


def pick(assets, frames_dir, out):
    def shot(path):
        return np.asarray(Image.open(path).convert("RGB"))

    def score_box(frame):
        left, top, right, bottom = SCORE_BOX
        return frame[top:bottom, left:right]

    def ink(frame):
        return int((score_box(frame).astype(int).sum(axis=-1) > 300).sum())

    def count(pictures, frame):
        return sum(len(places(os.path.join(assets, p), frame)) for p in pictures)

    bursts = {b: Image.open(os.path.join(assets, b)).size for b in BURSTS}
    start_frame = shot(os.path.join(frames_dir, "start.ppm"))
    start, start_ink = score_box(start_frame), ink(start_frame)
    pointer = {}
    with open(os.path.join(frames_dir, "pointer.txt")) as f:
        for line in f:
            name, left, top, x, y = line.split()
            pointer[name] = ((int(left), int(top)), (int(x), int(y)))
    frames = sorted(glob.glob(os.path.join(frames_dir, "[0-9][0-9][0-9].ppm")))
    candidates = []
    for path in frames:
        frame = shot(path)
        if np.array_equal(score_box(frame), start):
            continue
        dead = count([DEAD_ICON], frame)
        if dead == 0:
            continue
        px, py = pointer[os.path.basename(path)[:3]][1]
        burst_near = any(abs(x + w // 2 - px) <= NEAR_POINTER and abs(y + h // 2 - py) <= NEAR_POINTER
                         for b, (w, h) in bursts.items() for x, y in places(os.path.join(assets, b), frame))
        two_digits = ink(frame) >= start_ink + DIGIT_INK
        candidates.append((burst_near, two_digits, min(dead, 2), path))
    if not candidates:
        sys.exit(f"screenshot.py: none of {len(frames)} frames shows a score and a dead icon")
    # Of the best few, the one with the most wandering icons.
    candidates.sort(reverse=True)
    best = max(candidates[:8], key=lambda c: (c[:3], count(LIVE_ICONS, shot(c[3]))))
    burst_near, two_digits, dead, path = best
    name = os.path.basename(path)[:3]
    pointer_picture = Image.open(os.path.join(frames_dir, f"{name}.pointer.png"))
    with_pointer(Image.open(path), pointer_picture, pointer[name][0]).save(out, optimize=True)
    print(f"frame {name} of {len(frames)}: {dead} dead icons, {'a' if burst_near else 'no'} burst"
          f" by the pointer, a score of {'two digits or more' if two_digits else 'one digit'}")
    return 0 if burst_near and two_digits else INCOMPLETE


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "capture":
        capture(float(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "pick":
        sys.exit(pick(sys.argv[2], sys.argv[3], sys.argv[4]))
    else:
        sys.exit(__doc__.strip())


if __name__ == "__main__":
    main()
