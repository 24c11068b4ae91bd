"""The two pointers: the large sight (playfield) and the small sight (over
an icon sprite).  Drawn pixel by pixel into a grid of characters:

    '.'  transparent      (AND 1, XOR 0)
    'K'  black            (AND 0, XOR 0)
    'W'  white            (AND 0, XOR 1)
    'X'  inverts screen   (AND 1, XOR 1)

The grids are printed by `python3 sights.py` for reading.
"""

import math


def blank():
    return [["."] * 32 for _ in range(32)]


def ellipse_points(cx, cy, rx, ry):
    """The midpoint (Bresenham) ellipse: a clean one-pixel, 8-connected
    line with integer centre and half-axes."""
    pts = set()
    x, y = 0, ry
    rx2, ry2 = rx * rx, ry * ry
    d1 = ry2 - rx2 * ry + 0.25 * rx2
    dx, dy = 2 * ry2 * x, 2 * rx2 * y
    while dx < dy:
        pts.update({(cx + x, cy + y), (cx - x, cy + y), (cx + x, cy - y), (cx - x, cy - y)})
        if d1 < 0:
            x += 1
            dx += 2 * ry2
            d1 += dx + ry2
        else:
            x += 1
            y -= 1
            dx += 2 * ry2
            dy -= 2 * rx2
            d1 += dx - dy + ry2
    d2 = ry2 * (x + 0.5) ** 2 + rx2 * (y - 1) ** 2 - rx2 * ry2
    while y >= 0:
        pts.update({(cx + x, cy + y), (cx - x, cy + y), (cx + x, cy - y), (cx - x, cy - y)})
        if d2 > 0:
            y -= 1
            dy -= 2 * rx2
            d2 += rx2 - dy
        else:
            y -= 1
            x += 1
            dx += 2 * ry2
            dy -= 2 * rx2
            d2 += dx - dy + rx2
    return pts


def ring(g, cx, cy, rx, ry):
    """Black ellipse line, and a white line just inside it."""
    outer = ellipse_points(cx, cy, rx, ry)
    for x, y in outer:
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            inside = ((nx - cx) / rx) ** 2 + ((ny - cy) / ry) ** 2 < 1
            if inside and (nx, ny) not in outer:
                g[ny][nx] = "W"
    for x, y in outer:
        g[y][x] = "K"


def large_sight(sixteen=False):
    """Ring about 29 x 26 (x 2..30, y 2..27), a black line with a white line
    just inside; four short thick black bars across it; a thin inverting
    cross with arms 9 pixels long centred at (16, 15)."""
    g = blank()
    cx, cy = 16, 15
    ring(g, cx, cy, 14, 13)
    # bars: 3 thick, 6 long, crossing the ring (2 outside, 3 inside)
    for t in (-1, 0, 1):
        for k in range(6):
            g[k][cx + t] = "K"                  # top: y 0..5
            g[25 + k][cx + t] = "K"             # bottom: y 25..30
            g[cy + t][k] = "K"                  # left: x 0..5
            if 27 + k < 32:
                g[cy + t][27 + k] = "K"         # right: x 27..31
    # centre cross, inverting
    for k in range(-4, 5):
        g[cy][cx + k] = "X"
        g[cy + k][cx] = "X"
    if sixteen:
        # in the 16-colour image a few of the cross's pixels are plain white
        for x, y in ((cx, cy), (cx - 4, cy), (cx + 4, cy), (cx, cy - 4), (cx, cy + 4)):
            g[y][x] = "W"
    return g


def small_sight():
    """Ring about 15 x 13 centred at (16, 16): black outside, white inside;
    four black spikes, 3 thick at the ring tapering to 1, reaching 13 px
    from the centre; a 3-pixel inverting cross at the centre."""
    g = blank()
    cx, cy = 16, 16
    ring(g, cx, cy, 7, 6)
    # spikes: rows of width 3 next to the ring, then 1
    for d in range(7, 14):
        half = 1 if d <= 9 else 0
        for t in range(-half, half + 1):
            g[cy + t][cx - d] = "K"
            g[cy + t][cx + d] = "K"
    for d in range(6, 14):
        half = 1 if d <= 8 else 0
        for t in range(-half, half + 1):
            g[cy - d][cx + t] = "K"
            g[cy + d][cx + t] = "K"
    for x, y in ((cx, cy), (cx - 1, cy), (cx + 1, cy), (cx, cy - 1), (cx, cy + 1)):
        g[y][x] = "X"
    return g


def masks(grid):
    """(and_rows, xor_rows) for a 1-bit XOR image (0 black, 1 white)."""
    and_rows, xor_rows = [], []
    for row in grid:
        a, x = [], []
        for ch in row:
            a.append(1 if ch in ".X" else 0)
            x.append(1 if ch in "WX" else 0)
        and_rows.append(a)
        xor_rows.append(x)
    return and_rows, xor_rows


if __name__ == "__main__":
    for name, g in (("large, monochrome", large_sight()),
                    ("large, 16 colours", large_sight(True)),
                    ("small", small_sight())):
        print(name)
        for row in g:
            print("".join(row))
        print()
