#!/usr/bin/python3
"""Looks at screenshots and recordings for the end-to-end test.

  screen_check.py same DESKTOP.png SHOT.png     share of pixels left unchanged
  screen_check.py find PICTURE.gif SHOT.png ... places where the picture shows
                                               (the most in any one shot)
  screen_check.py peak RECORDING.wav            loudest sample, 0 to 1 (also while
                                                it is still being recorded)
"""
import sys
import wave

import numpy as np
from PIL import Image


def same(desktop_path, shot_path):
    a = Image.open(desktop_path).convert("RGB")
    b = Image.open(shot_path).convert("RGB")
    if a.size != b.size:
        return 0.0
    pa, pb = a.tobytes(), b.tobytes()
    n = a.size[0] * a.size[1]
    equal = sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] == pb[i:i + 3])
    return equal / n


def places(picture_path, shot):
    """The top left corners (x, y) in the RGB array shot where every opaque
    pixel of the picture shows."""
    picture = np.asarray(Image.open(picture_path).convert("RGBA"))
    ys, xs = np.nonzero(picture[:, :, 3] == 255)
    if len(xs) == 0:
        return []
    colours = picture[ys, xs, :3]
    anchor = len(xs) // 2
    h, w = shot.shape[:2]
    # Places where the anchor pixel's colour shows, then every pixel.
    cy, cx = np.nonzero(np.all(shot == colours[anchor], axis=-1))
    top, left = cy - ys[anchor], cx - xs[anchor]
    fits = (top >= 0) & (left >= 0) & (top + picture.shape[0] <= h) & (left + picture.shape[1] <= w)
    return [(int(l), int(t)) for t, l in zip(top[fits], left[fits])
            if np.array_equal(shot[t + ys, l + xs], colours)]


def find(picture_path, shot_paths):
    """The most places in any one shot where every opaque pixel of the picture shows."""
    return max((len(places(picture_path, np.asarray(Image.open(path).convert("RGB"))))
                for path in shot_paths), default=0)


def peak(path):
    try:
        with wave.open(path, "rb") as w:
            width = w.getsampwidth()
            frames = w.readframes(w.getnframes())
    except wave.Error:
        width, frames = 2, b""
    if not frames:
        # A recording still being written: its header counts no frames yet,
        # but what follows the data chunk's header is samples already.
        with open(path, "rb") as f:
            raw = f.read()
        start = raw.find(b"data")
        frames = raw[start + 8:] if start >= 0 else b""
        frames = frames[:len(frames) // 2 * 2]
    if width != 2 or not frames:
        return 0.0
    samples = memoryview(frames).cast("h")
    return max(abs(s) for s in samples) / 32768.0


def main():
    command = sys.argv[1]
    if command == "same":
        print(f"{same(sys.argv[2], sys.argv[3]):.4f}")
    elif command == "find":
        print(find(sys.argv[2], sys.argv[3:]))
    elif command == "peak":
        print(f"{peak(sys.argv[2]):.4f}")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
