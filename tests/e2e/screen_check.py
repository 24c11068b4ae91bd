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


def find(picture_path, shot_path):
    """Counts the places where every opaque pixel of the picture shows."""
    picture = Image.open(picture_path).convert("RGBA")
    shot = Image.open(shot_path).convert("RGB")
    pw, ph = picture.size
    sw, sh = shot.size
    opaque = [(x, y, picture.getpixel((x, y))[:3])
              for y in range(ph) for x in range(pw) if picture.getpixel((x, y))[3] == 255]
    if not opaque:
        return 0
    pixels = shot.load()
    x0, y0, c0 = opaque[len(opaque) // 2]
    found = 0
    for y in range(y0, sh - ph + y0 + 1):
        for x in range(x0, sw - pw + x0 + 1):
            if pixels[x, y] != c0:
                continue
            left, top = x - x0, y - y0
            if all(pixels[left + px, top + py] == c for px, py, c in opaque):
                found += 1
    return found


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
        # With several screenshots: the most places in any one of them.
        print(max(find(sys.argv[2], shot) for shot in sys.argv[3:]))
    elif command == "peak":
        print(f"{peak(sys.argv[2]):.4f}")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
