"""The four burst frames, Form2.Image2(0..3): 64 x 64, a splash that bursts
outwards and scatters.  Drawn from a fixed-seed random source, then mapped
to the exact colours of each frame's list."""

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


def streak(c, a, r0, r1, w0, w1, fill):
    """A tapering radial streak from radius r0 to r1."""
    ca, sa = math.cos(a), math.sin(a)
    px, py = -sa, ca
    p0 = polar(r0, a)
    p1 = polar(r1, a)
    c.poly([(p0[0] + px * w0, p0[1] + py * w0), (p1[0] + px * w1, p1[1] + py * w1),
            (p1[0] - px * w1, p1[1] - py * w1), (p0[0] - px * w0, p0[1] - py * w0)], fill)


def frame0():
    c = Canvas(64, 64, 4)
    rng = Rng(100)
    # a splat: streaks of dark red and red reaching out to ~21 px, droplets
    # at their ends, a jagged dense body, light red highlights
    n = 17
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uni(-0.12, 0.12)
        r1 = rng.uni(16.5, 20.5)
        streak(c, a, 6, r1, 3.2, 1.0, DARK_RED)
        c.circle(*polar(r1 + 0.6, a), rng.uni(1.1, 1.9), DARK_RED)
    blob(c, rng, C, C, 14.5, 0.16, 26, DARK_RED)
    for i in range(n):
        a = 2 * math.pi * (i + 0.5) / n + rng.uni(-0.1, 0.1)
        r1 = rng.uni(13, 16.5)
        streak(c, a, 4, r1, 2.8, 0.9, RED)
        c.circle(*polar(r1 + 0.3, a), rng.uni(0.8, 1.3), RED)
    blob(c, rng, C, C, 11.5, 0.2, 22, RED)
    blob(c, rng, C - 3, C - 3.5, 5.0, 0.3, 12, LIGHT_RED)
    for i in range(6):
        c.circle(*polar(rng.uni(4, 10), rng.uni(0, 6.28)), rng.uni(0.8, 1.4), LIGHT_RED)
    c.circle(C - 4.5, C - 5, 1.2, WHITE)
    for i in range(4):
        c.circle(*polar(rng.uni(6, 11), rng.uni(0, 6.28)), 1.0, DARK_RED)
    # specks at the rim: black, dark grey and white chips
    for i in range(30):
        a = 2 * math.pi * i / 30 + rng.uni(-0.1, 0.1)
        x, y = polar(rng.uni(17, 21.8), a)
        colour = (BLACK, DARK_GREY, WHITE, BLACK, DARK_GREY, BLACK)[i % 6]
        shard(c, rng, x, y, rng.uni(0.9, 1.7), colour)
    return c


def frame1():
    c = Canvas(64, 64, 4)
    rng = Rng(201)
    # a ring of fragments between r = 14 and r = 27.5; empty inside r = 12
    for i in range(40):
        a = 2 * math.pi * i / 40 + rng.uni(-0.08, 0.08)
        r = rng.uni(17, 26)
        x, y = polar(r, a)
        colour = (RED, DARK_RED, BLACK, RED, DARK_RED)[i % 5]
        shard(c, rng, x, y, rng.uni(2.0, 3.4), colour, a + rng.uni(-0.5, 0.5))
    for i in range(30):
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
