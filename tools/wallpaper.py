#!/usr/bin/python3
"""Draws the desktop picture of the README's screenshot: an evening sky over
layered hills and a still lake, from formulas alone (no file is read), the
same at every run for a given size.

  tools/wallpaper.py WIDTH HEIGHT OUT.ppm|OUT.png
"""
import math
import sys

import numpy as np
from PIL import Image

# Colours of the sky from the zenith down to the horizon, at these heights
# (0 the top of the picture, 1 the horizon).
SKY = [(0.0, (22, 36, 82)), (0.45, (58, 86, 150)), (0.75, (170, 130, 150)),
       (0.92, (242, 168, 110)), (1.0, (255, 206, 140))]
HORIZON = 0.68          # the lake's shore, as a share of the height
SUN = (0.68, 0.40, 0.035)  # centre x, centre y (shares) and radius (share of the width)
# Ridges from the farthest to the nearest: base height (share of the height
# above the shore), waviness, colour.
RIDGES = [(0.19, 0.045, (120, 104, 150)), (0.13, 0.04, (84, 72, 122)),
          (0.075, 0.03, (50, 46, 88)), (0.035, 0.02, (28, 30, 58))]


def gradient(t, stops):
    """Colours for the values t (0..1) between the stops, as float RGB."""
    xs = [s[0] for s in stops]
    return np.stack([np.interp(t, xs, [s[1][c] for s in stops]) for c in range(3)], axis=-1)


def ridge(x, seed, waviness):
    """A ridge line over x (0..1): a few sines of falling size, fixed by seed."""
    y = np.zeros_like(x)
    for k in range(1, 5):
        phase = math.sin(seed * 12.9898 + k * 78.233) * 43758.5453 % (2 * math.pi)
        y += waviness / k ** 1.5 * np.sin(2 * math.pi * (k * 0.9 + 0.3 * seed) * x + phase)
    return y


def draw(width, height):
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    u, v = xs / width, ys / height
    shore = HORIZON * height

    sky = gradient(np.clip(v / HORIZON, 0, 1), SKY)
    # The sun and its glow, brighter toward the horizon.
    sx, sy, sr = SUN[0] * width, SUN[1] * height, SUN[2] * width
    d = np.hypot(xs - sx, ys - sy)
    glow = np.exp(-((d / (sr * 4.5)) ** 2))[..., None]
    sky = sky + glow * (np.array([255, 200, 150]) - sky) * 0.55
    disc = np.clip(sr - d + 1, 0, 1)[..., None]
    sky = sky * (1 - disc) + np.array([255, 236, 200]) * disc
    picture = sky.copy()

    # The hills, far to near, each over what lies behind it; the farther
    # ones take some of the sky's colour (haze).
    for n, (base, waviness, colour) in enumerate(RIDGES):
        top = shore - np.maximum(base + ridge(u[0], n + 1, waviness), 0.01) * height
        haze = 0.35 * (len(RIDGES) - 1 - n) / (len(RIDGES) - 1)
        shade = np.array(colour) * (1 - haze) + gradient(np.array([0.9]), SKY)[0] * haze
        edge = np.clip(ys - top[None, :] + 0.5, 0, 1)[..., None]
        land = edge * (ys < shore)[..., None]
        # A little light on the side facing the sun.
        lit = 1 + 0.08 * np.clip(1 - np.abs(u - SUN[0]) * 3, 0, 1)[..., None]
        picture = picture * (1 - land) + shade * lit * land

    # The lake: the picture above the shore, mirrored, darker and bluer,
    # with gentle ripples that grow toward the viewer.
    below = ys >= shore
    depth = (ys - shore) / (height - shore)
    ripple = 4 * depth * np.sin(ys * 0.7 + 2 * np.sin(xs * 0.015))
    mirror_x = np.clip(xs + ripple, 0, width - 1).astype(int)
    mirror_y = np.clip(2 * shore - ys, 0, shore - 1).astype(int)
    mirrored = picture[mirror_y, mirror_x]
    water = mirrored * (0.72 - 0.2 * depth[..., None]) + np.array([10, 24, 48]) * (0.28 + 0.2 * depth[..., None])
    picture = np.where(below[..., None], water, picture)

    # A faint fixed dither so the long gradients show no bands.
    dither = (np.sin(xs * 12.9898 + ys * 78.233) * 43758.5453) % 1 - 0.5
    picture = picture + dither[..., None]
    return Image.fromarray(np.clip(picture + 0.5, 0, 255).astype(np.uint8), "RGB")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    width, height, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    draw(width, height).save(out)


if __name__ == "__main__":
    main()
