"""The four burst frames, Form2.Image2(0..3): 64 x 64, a splash that bursts
outwards and scatters.  Drawn from a fixed-seed random source, then mapped
to the exact colours of the design's table."""

import math
from raster import Canvas
from glass import Rng

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (255, 0, 0)
DARK_RED = (128, 0, 0)
LIGHT_RED = (255, 60, 60)
DARK_GREY = (60, 60, 60)

# Palettes (without the transparent entry 0, which is black too).  Unused
# entries repeat black so that every palette entry is a listed colour.
PALETTES = {
    0: (8, [BLACK, WHITE, RED, DARK_RED, LIGHT_RED, DARK_GREY, BLACK]),
    1: (8, [BLACK, WHITE, RED, DARK_RED, BLACK, BLACK, BLACK]),
    2: (8, [BLACK, WHITE, RED, DARK_RED, BLACK, BLACK, BLACK]),
    3: (4, [BLACK, WHITE, BLACK]),
}
USED = {
    0: {BLACK, WHITE, RED, DARK_RED, LIGHT_RED, DARK_GREY},
    1: {BLACK, WHITE, RED, DARK_RED},
    2: {BLACK, WHITE, RED, DARK_RED},
    3: {BLACK, WHITE},
}

C = 32.0  # centre


def blob(c, rng, cx, cy, r, jag, n, fill):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 + jag * rng.noise())
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.poly(pts, fill)


def shard(c, rng, cx, cy, size, fill, angle=None):
    """An irregular triangle or quad, a piece of debris."""
    a0 = rng.uni(0, 2 * math.pi) if angle is None else angle
    k = 3 if rng.next() < 0.6 else 4
    pts = []
    for i in range(k):
        a = a0 + 2 * math.pi * i / k + rng.uni(-0.4, 0.4)
        rr = size * rng.uni(0.5, 1.0)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.poly(pts, fill)


def polar(r, a):
    return C + r * math.cos(a), C + r * math.sin(a)


def frame0():
    c = Canvas(64, 64, 4)
    rng = Rng(100)
    # the dense splash: dark red body, red core, light red highlights
    blob(c, rng, C, C, 17.5, 0.18, 28, DARK_RED)
    for i in range(14):  # splash fingers reaching to ~22 px
        a = 2 * math.pi * i / 14 + rng.uni(-0.15, 0.15)
        r = rng.uni(15, 19.5)
        x, y = polar(r, a)
        c.circle(x, y, rng.uni(1.6, 2.8), DARK_RED)
    blob(c, rng, C, C, 13.5, 0.2, 22, RED)
    for i in range(9):
        a = 2 * math.pi * i / 9 + rng.uni(-0.2, 0.2)
        x, y = polar(rng.uni(9, 14), a)
        c.circle(x, y, rng.uni(1.5, 2.5), RED)
    blob(c, rng, C - 3, C - 3, 6.0, 0.25, 14, LIGHT_RED)
    c.circle(C - 5, C - 5, 1.6, WHITE)
    for i in range(5):
        x, y = polar(rng.uni(3, 9), rng.uni(0, 6.28))
        c.circle(x, y, 1.2, LIGHT_RED)
    # specks at the rim
    for i in range(26):
        a = 2 * math.pi * i / 26 + rng.uni(-0.1, 0.1)
        x, y = polar(rng.uni(17, 21.5), a)
        colour = (BLACK, DARK_GREY, WHITE, BLACK, DARK_GREY)[i % 5]
        shard(c, rng, x, y, rng.uni(0.9, 1.6), colour)
    return c


def frame1():
    c = Canvas(64, 64, 4)
    rng = Rng(201)
    # a ring of fragments between r = 14 and r = 27.5; empty inside r = 12
    for i in range(30):
        a = 2 * math.pi * i / 30 + rng.uni(-0.08, 0.08)
        r = rng.uni(17, 26)
        x, y = polar(r, a)
        colour = (RED, DARK_RED, BLACK, RED, DARK_RED)[i % 5]
        shard(c, rng, x, y, rng.uni(1.8, 3.0), colour, a + rng.uni(-0.5, 0.5))
    for i in range(22):
        a = rng.uni(0, 2 * math.pi)
        x, y = polar(rng.uni(15, 27.5), a)
        colour = (BLACK, DARK_RED, RED)[i % 3]
        shard(c, rng, x, y, rng.uni(0.8, 1.5), colour)
    for i in range(7):
        a = rng.uni(0, 2 * math.pi)
        x, y = polar(rng.uni(17, 24), a)
        c.rect(int(x), int(y), int(x) + 1, int(y) + 1, WHITE)
    return c


def frame2():
    c = Canvas(64, 64, 4)
    rng = Rng(302)
    # a wider broken ring, mostly black, reaching the frame's edges
    for i in range(34):
        a = 2 * math.pi * i / 34 + rng.uni(-0.1, 0.1)
        if i % 7 == 3:
            continue  # gaps: the ring is broken
        r = rng.uni(21, 30)
        x, y = polar(r, a)
        colour = RED if i % 6 == 0 else (DARK_RED if i % 9 == 4 else BLACK)
        shard(c, rng, x, y, rng.uni(1.3, 2.4), colour, a)
    for i in range(12):
        a = rng.uni(0, 2 * math.pi)
        x, y = polar(rng.uni(26, 31.5), a)
        shard(c, rng, x, y, rng.uni(0.8, 1.3), BLACK)
    for i in range(10):
        a = rng.uni(0, 2 * math.pi)
        x, y = polar(rng.uni(21, 30), a)
        c.rect(int(x), int(y), int(x) + 1, int(y) + 1, WHITE)
    # make sure it touches the four edges
    c.rect(1, 30, 2, 32, BLACK)
    c.rect(62, 33, 63, 35, BLACK)
    c.rect(31, 0, 33, 1, BLACK)
    c.rect(29, 62, 31, 64, BLACK)
    return c


def frame3():
    c = Canvas(64, 64, 4)
    rng = Rng(403)
    # a few sparse specks near the edges, some with a white glint
    for i in range(16):
        a = 2 * math.pi * i / 16 + rng.uni(-0.15, 0.15)
        r = rng.uni(26, 31)
        x, y = polar(r, a)
        x = min(max(x, 1), 62)
        y = min(max(y, 1), 62)
        xi, yi = int(x), int(y)
        c.rect(xi, yi, xi + 2, yi + 1 + (i % 2), BLACK)
        if i % 3 == 0:
            c.rect(xi + 2, yi - 1, xi + 3, yi, WHITE)
    c.rect(0, 31, 1, 33, BLACK)
    c.rect(63, 29, 64, 31, BLACK)
    c.rect(33, 0, 35, 1, BLACK)
    c.rect(30, 63, 32, 64, BLACK)
    return c


FRAMES = [frame0, frame1, frame2, frame3]
