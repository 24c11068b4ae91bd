#!/usr/bin/python3
"""Writes the known desktop background for the Wayland session: a busy,
deterministic picture in which nearly every pixel differs from its
neighbours, so that a copy off by one pixel or one shade shows.

  background.py WIDTH HEIGHT OUT.png   (or OUT.ppm, for tests/support/desktop_window)
"""
import sys

import numpy as np
from PIL import Image


def main():
    w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([(x * 7 + y * 3) & 255, (x * 5 ^ y * 11) & 255, ((x // 16 + y // 16) * 40) & 255], axis=-1)
    Image.fromarray(rgb.astype(np.uint8), "RGB").save(out)


if __name__ == "__main__":
    main()
