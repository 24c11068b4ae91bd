#!/usr/bin/python3
"""Looks at screenshots and recordings for the end-to-end test.

  screen_check.py same DESKTOP.png SHOT.png     share of pixels left unchanged
  screen_check.py find PICTURE.gif SHOT.png ... places where the picture shows
                                               (the most in any one shot)
  screen_check.py peak RECORDING.wav            loudest sample, 0 to 1 (also while
                                                it is still being recorded)
"""
import os
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import screen  # noqa: E402


def same(desktop_path, shot_path):
    return screen.unchanged(screen.rgb(desktop_path), screen.rgb(shot_path))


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
        print(screen.most_places(sys.argv[2], sys.argv[3:]))
    elif command == "peak":
        print(f"{peak(sys.argv[2]):.4f}")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
