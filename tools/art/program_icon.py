"""The program icon (Form1.Icon and the program file's icon): three
images, 32 x 32 and 16 x 16 in 16 colours, 48 x 48 in 256 colours.

32 and 48: a red gun-sight circle with four ticks and a small cross, over a
light grey tile lettered ICO in dark blue, beside a black upright screw;
the 48 adds a speckled light grey square frame around a ragged hole.
16: a circular black maze-like emblem with a red centre on a light grey
square.
"""

import math
from raster import Canvas
from pixfont import draw_text, GLYPHS3, GLYPHS5
from glass import Rng

# The standard 16-colour palette; entry 0 (black) is also what the XOR
# image holds under transparent pixels.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

RED = (255, 0, 0)
DKRED = (128, 0, 0)
LTGREY = (192, 192, 192)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
NAVY = (0, 0, 128)


def screw(c, x, y0, y1, w):
    """A black upright screw: slotted head at the top, threaded shank."""
    cx = x
    # head
    c.ellipse(cx - w, y0, cx + w, y0 + w * 1.1, BLACK)
    c.rect(cx - w * 0.15, y0 + 0.2, cx + w * 0.15, y0 + w * 0.7, GREY)
    # shank with thread ticks, tapering to a point
    sh = w * 0.45
    c.poly([(cx - sh, y0 + w), (cx + sh, y0 + w), (cx + sh, y1 - w),
            (cx, y1), (cx - sh, y1 - w)], BLACK)
    t = y0 + w * 1.4
    while t < y1 - w:
        c.line([(cx - sh - w * 0.3, t), (cx + sh + w * 0.3, t - w * 0.35)], BLACK, w * 0.28)
        t += w * 0.7
    c.line([(cx - sh * 0.3, y0 + w * 1.2), (cx - sh * 0.3, y1 - w * 1.2)], GREY, max(0.5, w * 0.12))


def tile(c, x0, y0, x1, y1, scale):
    c.frame(x0, y0, x1, y1, LTGREY, GREY, 1)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 2, WHITE)
    c.rect(x0 + 1, y0 + 1, x0 + 2, y1 - 1, WHITE)
    glyphs = GLYPHS3 if scale == 1 else GLYPHS5
    w = (3 + 1 + 3 + 1 + 3) if scale == 1 else (3 + 1 + 4 + 1 + 4)
    h = 5 if scale == 1 else 7
    tx = x0 + ((x1 - x0) - w) // 2
    ty = y1 - h - 2
    draw_text(c, tx, ty, "ICO", NAVY, glyphs)


def sight(c, cx, cy, r, lw):
    c.ring(cx, cy, r, r - lw, RED)
    for a in range(4):
        ang = a * math.pi / 2
        ca, sa = math.cos(ang), math.sin(ang)
        c.thick((cx + (r - lw * 2.2) * ca, cy + (r - lw * 2.2) * sa),
                (cx + (r + lw * 1.4) * ca, cy + (r + lw * 1.4) * sa), RED, lw)
    k = r * 0.28
    c.line([(cx - k, cy), (cx + k, cy)], RED, lw * 0.8)
    c.line([(cx, cy - k), (cx, cy + k)], RED, lw * 0.8)


def image32():
    c = Canvas(32, 32)
    tile(c, 1, 9, 22, 30, 1)
    screw(c, 27, 3, 30, 3)
    sight(c, 12, 13, 9.5, 1.6)
    return c


def image48():
    c = Canvas(48, 48)
    rng = Rng(4848)
    # speckled light grey square frame around a ragged transparent hole
    c.rect(0, 0, 48, 48, LTGREY)
    hole = []
    n = 40
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = 19.5 + 2.2 * rng.noise()
        hole.append((24 + rr * math.cos(a), 24 + rr * math.sin(a)))
    c.poly(hole, (0, 0, 0, 0))
    for i in range(170):
        x, y = rng.uni(0, 48), rng.uni(0, 48)
        if (x - 24) ** 2 + (y - 24) ** 2 < 17 ** 2:
            continue
        colour = (GREY, WHITE, GREY, (160, 160, 160))[i % 4]
        c.rect(int(x), int(y), int(x) + 1, int(y) + 1, colour)
    c.frame(0, 0, 48, 48, None, GREY, 1)
    # the motif, larger
    tile(c, 9, 19, 33, 41, 2)
    screw(c, 37.5, 9, 40, 3.6)
    sight(c, 20, 20, 11.5, 2.0)
    return c


def image16():
    """Circular maze emblem, drawn as pixels."""
    grid = [
        "GGGGGGGGGGGGGGGG",
        "GGGGGKKKKKKGGGGG",
        "GGGKK......KKGGG",
        "GGK..KKKK.K..KGG",
        "GGK.K....K.K.KGG",
        "GK.K..KK...K..KG",
        "GK.K.K..K.K.K.KG",
        "GK.K.K.RRK..K.KG",
        "GK...K.RR.K.K.KG",
        "GK.K..K..K..K.KG",
        "GK.K...KK..K..KG",
        "GGK.KK....KK.KGG",
        "GGK...KKKK...KGG",
        "GGGKK......KKGGG",
        "GGGGGKKKKKKGGGGG",
        "GGGGGGGGGGGGGGGG",
    ]
    # '.' is the path (white), K the walls, R the red centre, G grey tile
    cmap = {"G": LTGREY, "K": BLACK, ".": WHITE, "R": RED}
    return [[cmap[ch] for ch in row] for row in grid]


def palettise_fixed(rows, palette):
    """rows of rgb-or-None -> (index rows, and rows)."""
    from raster import nearest
    idx, andm = [], []
    cache = {}
    for row in rows:
        ir, ar = [], []
        for cpx in row:
            if cpx is None:
                ir.append(0)
                ar.append(1)
            else:
                if cpx not in cache:
                    cache[cpx] = nearest(cpx, palette)
                ir.append(cache[cpx])
                ar.append(0)
        idx.append(ir)
        andm.append(ar)
    return idx, andm


def palette256(rows):
    """A 256-entry palette for the 48 x 48 image: black first, then the
    picture's own colours (reduced by median cut if there are too many)."""
    from raster import median_cut
    counts = {}
    for row in rows:
        for cpx in row:
            if cpx is not None:
                counts[cpx] = counts.get(cpx, 0) + 1
    counts.pop((0, 0, 0), None)
    if len(counts) <= 255:
        cols = sorted(counts)
    else:
        cols = sorted(median_cut(sorted(counts.items()), 255))
    pal = [(0, 0, 0)] + cols
    pal += [(0, 0, 0)] * (256 - len(pal))
    return pal
