"""The 27 icon pictures, Form2.Image1(0..26), 32 x 32.

Each entry of ICONS is (palette size, fixed colours or None, draw function).
A draw function paints on a supersampled Canvas in picture pixels; the
generator reduces it to 32 x 32 and to the palette (raster.palettise).  With
fixed colours (the small palettes: 8 and 16 entries) every pixel takes the
nearest of those colours, which are listed here in full (entry 0, the
transparent one, is added in front); otherwise the picture's own colours are
reduced by median cut to (size - 1) entries.

The description that each picture shows is quoted above its
function.
"""

import math
from raster import Canvas, mix, gear_points

# ------------------------------------------------------------------ colours
OUT = (64, 64, 64)        # outlines of pages
PAGE = (255, 255, 255)
FOLD = (200, 200, 200)
LINE = (168, 168, 168)    # text lines on pages
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

FLAG = [(240, 72, 24), (56, 168, 40), (24, 104, 224), (252, 196, 16)]  # orange-red, green, blue, yellow


# ------------------------------------------------------------------ helpers

def page(c, x0=5, y0=1, x1=27, y1=31, fold=7, outline=OUT, fill=PAGE,
         fold_fill=FOLD, shade=None):
    """A sheet of paper; with fold > 0 its top-right corner is turned down."""
    if fold:
        outer = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
        inner = [(x0 + 1, y0 + 1), (x1 - fold - 0.41, y0 + 1),
                 (x1 - 1, y0 + fold + 0.41), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)]
    else:
        outer = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        inner = [(x0 + 1, y0 + 1), (x1 - 1, y0 + 1), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)]
    c.poly(outer, outline)
    c.poly(inner, fill)
    if shade is not None:
        # a soft shadow inside the right and bottom edges
        c.rect(x1 - 2, y0 + fold + 1, x1 - 1, y1 - 1, shade)
        c.rect(x0 + 1, y1 - 2, x1 - 1, y1 - 1, shade)
    if fold:
        c.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], outline)
        c.poly([(x1 - fold + 1, y0 + 2.4), (x1 - fold + 1, y0 + fold - 1),
                (x1 - 2.4, y0 + fold - 1)], fold_fill)


def doc_page(c, shade=(232, 232, 232)):
    """A document page: turned corner, text lines above and below a picture
    area of x 7..25, y 9..24 (returned)."""
    page(c, 4, 1, 28, 31, 7, shade=shade)
    c.rect(7, 4, 18, 5, LINE)
    c.rect(7, 6, 16, 7, LINE)
    c.rect(7, 26, 25, 27, LINE)
    c.rect(7, 28, 20, 29, LINE)
    return 7, 9, 25, 24


def picture_frame(c, x0, y0, x1, y1, colour=(40, 40, 40)):
    c.frame(x0, y0, x1, y1, None, colour, 1)


def wave_flag(c, x0, y0, w, h, amp=1.5, periods=1.0, phase=0.0, gap=1.0,
              colours=FLAG, shade=True, tilt=0.0):
    """A flag of four panes waving: (u, v) in the unit square maps to
    x = x0 + u w, y = y0 + v h + amp sin(...) + tilt u."""
    def pos(u, v):
        return (x0 + u * w,
                y0 + v * h + amp * math.sin(2 * math.pi * periods * u + phase) - tilt * u)

    g = gap / w  # gap in u units
    gv = gap / h
    panes = [((0, 0.5 - gv / 2), (0, 0.5 - g / 2), 0),
             ((0, 0.5 - gv / 2), (0.5 + g / 2, 1), 1),
             ((0.5 + gv / 2, 1), (0, 0.5 - g / 2), 2),
             ((0.5 + gv / 2, 1), (0.5 + g / 2, 1), 3)]
    for (v0, v1), (u0, u1), k in panes:
        n = 16
        for i in range(n):
            ua = u0 + (u1 - u0) * i / n
            ub = u0 + (u1 - u0) * (i + 1) / n
            colour = colours[k]
            if shade:
                slope = math.cos(2 * math.pi * periods * (ua + ub) / 2 + phase)
                colour = mix(colour, (255, 255, 255), 0.25 * slope) if slope > 0 \
                    else mix(colour, (0, 0, 0), -0.25 * slope)
            c.poly([pos(ua, v0), pos(ub + 0.002, v0), pos(ub + 0.002, v1), pos(ua, v1)], colour)


def gear(c, cx, cy, r_out, r_in, teeth, fill, outline, hole_fill, hole_r,
         phase=0.0, light=None):
    pts = gear_points(cx, cy, r_out, r_in, teeth, phase)
    c.poly(pts, outline)
    inner = gear_points(cx, cy, r_out - 1, r_in - 1, teeth, phase)
    c.poly(inner, fill)
    if light is not None:
        c.ring(cx, cy, r_in - 1.2, hole_r + 1.2, light)
    c.circle(cx, cy, hole_r + 1, outline)
    c.circle(cx, cy, hole_r, hole_fill)


def folder(c, body=(250, 228, 140), light=(255, 244, 190), dark=(222, 190, 90),
           outline=(150, 112, 30), x0=2, y0=6, x1=30, y1=28):
    """A folder: back with a tab on the left, front panel below.  The tab's
    top edge lies half a pixel down, so that its outline fills row y0 and
    nothing shows above it."""
    c.shape([(x0, y0 + 2), (x0 + 2, y0 + 0.5), (x0 + 9, y0 + 0.5), (x0 + 11, y0 + 3),
             (x1, y0 + 3), (x1, y1), (x0, y1)], dark, outline, 1)
    c.rect(x0 + 1, y0 + 4, x1 - 1, y0 + 5, light)
    c.shape([(x0, y0 + 7), (x1, y0 + 7), (x1, y1), (x0, y1)], body, outline, 1)
    c.rect(x0 + 1, y0 + 8, x1 - 1, y0 + 9, light)


def iso_cube(c, x, y, s, top, left, right, edge):
    """An isometric cube whose top vertex is at (x, y), edge length s."""
    h = s * 0.5
    A = (x, y)
    B = (x + s, y + h)
    Cc = (x, y + 2 * h)
    D = (x - s, y + h)
    E = (x + s, y + h + s)
    F = (x, y + 2 * h + s)
    G = (x - s, y + h + s)
    c.shape([A, B, Cc, D], top, edge, 0.9)
    c.shape([D, Cc, F, G], left, edge, 0.9)
    c.shape([Cc, B, E, F], right, edge, 0.9)


def rot(pts, cx, cy, deg):
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca)
            for x, y in pts]


def rounded_rect(c, x0, y0, x1, y1, r, fill):
    c.rect(x0 + r, y0, x1 - r, y1, fill)
    c.rect(x0, y0 + r, x1, y1 - r, fill)
    for cx, cy in ((x0 + r, y0 + r), (x1 - r, y0 + r), (x0 + r, y1 - r), (x1 - r, y1 - r)):
        c.circle(cx, cy, r, fill)


def orbit_e(c, cx, cy, size, blue=(16, 88, 208), swoosh=(250, 190, 40),
            swoosh_dark=(200, 130, 10), tilt=-20, rx=None, ry=None, band_w=0.74):
    """A blue lower-case e circled by an orbit swoosh (our own drawing)."""
    rx = rx or size * 0.62
    ry = ry or size * 0.26
    ring_back = []
    ring_front = []

    def ell(a, r_scale):
        x = rx * r_scale * math.cos(a)
        y = ry * r_scale * math.sin(a)
        t = math.radians(tilt)
        return (cx + x * math.cos(t) - y * math.sin(t), cy + x * math.sin(t) + y * math.cos(t))

    def band(a0, a1, colour):
        n = 40
        outer = [ell(a0 + (a1 - a0) * i / n, 1.0) for i in range(n + 1)]
        inner = [ell(a1 - (a1 - a0) * i / n,
                     1 - (1 - band_w) * math.sin(math.pi * (n - i) / n) ** 0.7) for i in range(n + 1)]
        c.poly(outer + inner, colour)

    # back half of the orbit (behind the letter)
    band(math.pi * 1.0, math.pi * 2.0, swoosh_dark)
    c.glyph("e", cx, cy, size, (10, 50, 150), outline=(10, 50, 150), ow=0.5)
    c.glyph("e", cx, cy, size, blue)
    # front half, thinning towards its ends: a swoosh
    band(math.pi * 0.05, math.pi * 0.95, swoosh)


# ------------------------------------------------------------------ icons

# 0 | 256 | a white page with a turned-down corner, bearing a waving flag of
# four panes: orange-red, green, blue and yellow. The dead-icon picture.
def icon00(c):
    page(c, 4, 1, 28, 31, 8, shade=(230, 230, 230))
    # flag pole and a large waving flag
    c.rect(7, 7, 8, 28, (110, 80, 50))
    c.rect(8, 7, 9, 28, (170, 130, 80))
    c.circle(8, 6.5, 1.3, (200, 160, 40))
    wave_flag(c, 9, 9, 16, 14, amp=1.6, periods=1.0, phase=0.0, gap=1.0)


# 1 | 256 | a document page bearing a landscape picture: a green hill under a
# blue sky
def icon01(c):
    x0, y0, x1, y1 = doc_page(c)
    c.vgrad(x0, y0, x1, y1, (60, 130, 235), (185, 220, 255))
    c.circle(20, 12.5, 1.8, (255, 255, 255))
    c.circle(18.5, 13.3, 1.3, (255, 255, 255))
    c.circle(21.8, 13.3, 1.3, (240, 246, 255))
    hill = [(x0, 20)] + [(x0 + t, 23 - 8.5 * math.exp(-((t - 8) / 6.0) ** 2))
                          for t in [i * 0.5 for i in range(37)]] + [(x1, y1), (x0, y1)]
    layer = c.layer()
    layer.poly(hill, (0, 0, 0, 255))
    c.vgrad(x0, 14, x1, y1, (120, 210, 70), (30, 120, 30), clip=layer)
    c.poly([(x0, y1 - 2), (x0 + 6, 21), (x1, 22), (x1, y1), (x0, y1)], (40, 140, 40))
    picture_frame(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1)


# 2 | 8 | a white page with a turned-down corner bearing two gears, one grey
# and one yellow
PAL02 = [OUT, WHITE, (192, 192, 192), (128, 128, 128), (255, 216, 0), (168, 120, 0), (0, 0, 0)]


def gear2(c, cx, cy, r_out, r_in, teeth, fill, shade, outline, phase):
    pts = gear_points(cx, cy, r_out, r_in, teeth, phase, n_per=16)
    c.poly(pts, fill)
    lay = c.layer()
    lay.poly(pts, (0, 0, 0, 255))
    sh = c.layer()
    k = r_in * 0.45
    sh.poly([(cx - 20 + k, cy + 20 + k), (cx + 20 + k, cy - 20 + k), (cx + 20, cy + 20)], col_(shade))
    sh.mask_from(lay)
    c.over(sh)
    c.circle(cx, cy, r_in - 1.7, fill)
    c.line(pts + pts[:2], outline, 1.0)
    c.circle(cx, cy, 2.6, outline)
    c.circle(cx, cy, 1.6, WHITE)


def col_(x):
    return tuple(x) + (255,)


def icon02(c):
    page(c, 4, 1, 28, 31, 7, fold_fill=(192, 192, 192))
    gear2(c, 20.5, 12.5, 6.3, 4.6, 7, (255, 216, 0), (168, 120, 0), (64, 64, 64), 0.3)
    gear2(c, 12.5, 21.0, 8.0, 6.0, 9, (192, 192, 192), (128, 128, 128), (64, 64, 64), 0.05)


# 3 | 8 | a spreadsheet page, a grey grid, with a green X emblem on its left
PAL03 = [OUT, WHITE, (176, 176, 176), (32, 144, 64), (0, 96, 40), (96, 200, 120), (0, 0, 0)]


def icon03(c):
    page(c, 7, 2, 30, 30, 0)
    for x in range(12, 30, 5):
        c.rect(x, 3, x + 1, 29, (176, 176, 176))
    for y in range(6, 30, 4):
        c.rect(8, y, 29, y + 1, (176, 176, 176))
    c.rect(8, 3, 29, 6, (176, 176, 176))
    # the emblem
    rounded_rect(c, 1, 9, 17, 25, 2, (0, 96, 40))
    rounded_rect(c, 2, 10, 16, 24, 1.5, (32, 144, 64))
    c.rect(3, 11, 15, 12, (96, 200, 120))
    c.thick((5.2, 13.2), (12.8, 21.2), WHITE, 2.3)
    c.thick((12.8, 13.2), (5.2, 21.2), WHITE, 2.3)


# 4 | 256 | a document page bearing a blue lower-case e circled by an orbit
# swoosh
def icon04(c):
    page(c, 4, 1, 28, 31, 7, shade=(232, 232, 232))
    c.rect(7, 26, 25, 27, LINE)
    c.rect(7, 28, 20, 29, LINE)
    orbit_e(c, 16, 15.5, 27, rx=12.5, ry=5.2, band_w=0.62)


# 5 | 128 | a plain pale yellow folder
def icon05(c):
    folder(c)
    layer = c.layer()
    layer.rect(3, 14, 29, 27, (0, 0, 0, 255))
    c.vgrad(3, 14, 29, 27, (255, 240, 170), (236, 206, 112), clip=layer)


# 6 | 8 | a large yellow three-dimensional question mark
PAL06 = [(60, 40, 0), (128, 88, 0), (196, 140, 0), (255, 214, 0), (255, 246, 140), (255, 255, 255), (0, 0, 0)]


def icon06(c):
    for i in range(7, 0, -1):
        c.glyph("?", 16 + i * 0.45, 16 + i * 0.45, 30, (128, 88, 0),
                outline=(60, 40, 0), ow=0.8)
    c.glyph("?", 15.4, 15.4, 30, (255, 246, 140))
    c.glyph("?", 16, 16, 30, (255, 214, 0))


# 7 | 256 | a document page bearing an orange sunset picture
def icon07(c):
    x0, y0, x1, y1 = doc_page(c)
    c.vgrad(x0, y0, x1, 19, (150, 40, 90), (255, 190, 60))
    c.circle(16, 19, 4.2, (255, 236, 140))
    c.circle(16, 19, 3.2, (255, 250, 200))
    c.vgrad(x0, 19, x1, y1, (200, 90, 30), (90, 30, 50))
    for k, y in enumerate((20, 21.5, 23)):
        w = 4 - k * 0.8
        c.rect(16 - w, y, 16 + w, y + 0.6, (255, 210, 110))
    picture_frame(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1)


# 8 | 256 | a document page bearing a ring of red, green, blue and yellow
# around a black play triangle
def icon08(c):
    page(c, 4, 1, 28, 31, 7, shade=(232, 232, 232))
    cx, cy, ro, ri = 16, 17, 9.5, 6.3
    cols = [(230, 30, 30), (40, 170, 40), (30, 90, 230), (250, 200, 0)]
    for k in range(4):
        a0 = -90 + 90 * k + 3
        a1 = a0 + 84
        outer = c.arc_poly(cx, cy, ro, ro, a0, a1)
        inner = c.arc_poly(cx, cy, ri, ri, a1, a0)
        c.poly(outer + inner, cols[k])
        hi = c.arc_poly(cx, cy, ro - 0.6, ro - 0.6, a0, a1)
        hin = c.arc_poly(cx, cy, ro - 1.8, ro - 1.8, a1, a0)
        c.poly(hi + hin, mix(cols[k], (255, 255, 255), 0.35))
    c.poly([(cx - 2.6, cy - 4.2), (cx + 4.4, cy), (cx - 2.6, cy + 4.2)], (0, 0, 0))


# 9 | 32 | a white page with a turned-down corner bearing an orange lightning
# bolt across a dotted diamond
def icon09(c):
    page(c, 4, 1, 28, 31, 7, shade=(232, 232, 232))
    # the dotted diamond: every other pixel along its four diagonal sides
    cx, cy, r = 15, 18, 10
    for i in range(0, r, 2):
        for x, y in ((cx + i, cy - r + i), (cx + r - i, cy + i),
                     (cx - i, cy + r - i), (cx - r + i, cy - i)):
            c.rect(x, y, x + 1, y + 1, (70, 70, 160))
    bolt = [(20.5, 7), (11, 19), (16, 19), (11.5, 29), (22, 16), (17, 16), (22.5, 7)]
    c.shape(bolt, (255, 150, 0), (170, 70, 0), 1.0)
    c.line([(19.5, 9), (13.5, 17.5)], (255, 210, 90), 0.8)


# 10 | 256 | a small program window with a blue title bar, holding a golden
# cog
def icon10(c):
    c.rect(1, 3, 31, 29, (40, 40, 40))
    c.rect(2, 4, 30, 28, (200, 200, 200))
    c.rect(2, 4, 30, 5, (240, 240, 240))
    layer = c.layer()
    layer.rect(3, 5, 29, 10, (0, 0, 0, 255))
    c.vgrad(3, 5, 29, 10, (60, 130, 240), (10, 40, 150), clip=layer)
    for k in range(3):
        c.frame(18 + k * 3.6, 6, 21 + k * 3.6, 9, (210, 210, 210), (40, 40, 40))
    c.rect(4, 7, 12, 8, (230, 240, 255))
    c.rect(3, 11, 29, 27, (250, 250, 250))
    cog_layer = c.layer()
    cog_layer.poly(gear_points(16, 19, 7.3, 5.3, 8, 0.2), (0, 0, 0, 255))
    c.poly(gear_points(16, 19, 7.3, 5.3, 8, 0.2), (120, 80, 0))
    inner = c.layer()
    inner.poly(gear_points(16, 19, 6.4, 4.4, 8, 0.2), (0, 0, 0, 255))
    c.vgrad(8, 11, 24, 27, (255, 230, 110), (200, 130, 10), clip=inner)
    c.circle(16, 19, 2.8, (120, 80, 0))
    c.circle(16, 19, 1.8, (250, 250, 250))


# 11 | 8 | a page with a heap of cyan cubes, some of them flying off
PAL11 = [OUT, WHITE, (192, 192, 192), (176, 255, 255), (0, 200, 224), (0, 120, 150), (0, 56, 72)]

# an oblique cube: E edge, T top (light), F front, S side (dark)
CUBE9 = ["...EEEEEE",
         "..ETTTTEE",
         ".ETTTTESE",
         "EEEEEESSE",
         "EFFFFESSE",
         "EFFFFESSE",
         "EFFFFESE.",
         "EFFFFEE..",
         "EEEEEE..."]
CUBE6 = ["..EEEE",
         ".ETTEE",
         "EEEESE",
         "EFFESE",
         "EFFEE.",
         "EEEE.."]
# a cube tumbling away, seen corner-on
CUBE_TUMBLE = ["..EE..",
               ".ETTE.",
               "ETTTTE",
               "EFFSSE",
               ".EFSE.",
               "..EE.."]


def icon11(c):
    page(c, 2, 4, 24, 31, 0)
    cmap = {"E": (0, 56, 72), "T": (176, 255, 255), "F": (0, 200, 224), "S": (0, 120, 150)}
    for x, y in ((4, 21), (10, 21), (16, 21), (7, 16), (13, 16), (10, 11)):
        c.stamp(x, y, CUBE9, cmap)
    # flying off to the top right
    c.stamp(19, 8, CUBE6, cmap)
    c.stamp(25, 2, CUBE6, cmap)
    c.stamp(17, 1, CUBE_TUMBLE, cmap)


# 12 | 16 | a beige computer with a blue screen beside an open blue-and-white
# software box
PAL12 = [BLACK, (64, 64, 64), (128, 128, 128), (192, 192, 192), WHITE,
         (236, 226, 188), (190, 176, 130), (120, 104, 70),
         (0, 0, 168), (40, 100, 240), (140, 190, 255), (0, 0, 96),
         (255, 255, 0), (0, 160, 0), (220, 0, 0)]


def icon12(c):
    beige, dbeige, ddbeige = (236, 226, 188), (190, 176, 130), (120, 104, 70)
    # the box, behind on the right
    c.shape([(18, 13), (29, 13), (29, 29), (18, 29)], WHITE, (64, 64, 64), 1)
    c.rect(19, 18, 28.5, 23, (40, 100, 240))
    c.rect(19, 23, 28.5, 24, (0, 0, 168))
    c.shape([(18, 13), (21, 7), (25, 8), (22.5, 13)], (140, 190, 255), (64, 64, 64), 0.9)
    c.shape([(29, 13), (31, 8.5), (27, 8), (24.5, 13)], (40, 100, 240), (64, 64, 64), 0.9)
    c.rect(20, 25.5, 27, 26.5, (128, 128, 128))
    # the computer: monitor on a desktop case
    c.frame(1, 4, 17, 19, beige, ddbeige)
    c.frame(3, 6, 15, 16, (0, 0, 168), (64, 64, 64))
    c.rect(4, 7, 14, 9, (40, 100, 240))
    c.rect(4, 7, 6, 15, (40, 100, 240))
    c.rect(7, 10, 12, 11, (140, 190, 255))
    c.rect(7, 12, 10, 13, (140, 190, 255))
    c.rect(2, 17, 16, 18, dbeige)
    c.rect(6, 19, 12, 21, dbeige)
    c.frame(0, 21, 18, 29, beige, ddbeige)
    c.rect(1, 27, 17, 28, dbeige)
    c.rect(3, 23, 10, 24, (64, 64, 64))
    c.rect(14, 23, 16, 25, (0, 160, 0))


# 13 | 32 | a white page bearing a red, orange and yellow starburst above
# three black chevrons
def icon13(c):
    page(c, 4, 1, 28, 31, 0, shade=(232, 232, 232))
    cx, cy = 16, 11.5
    for rr, col_, k in ((9.0, (220, 20, 20), 14), (6.6, (255, 130, 0), 14), (4.0, (255, 230, 40), 10)):
        pts = []
        for i in range(2 * k):
            a = math.pi * i / k + (0.2 if k == 14 and rr < 8 else 0)
            r = rr if i % 2 == 0 else rr * 0.55
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        c.poly(pts, col_)
    for k in range(3):
        x = 8.5 + k * 7.5
        c.line([(x - 3, 22.5), (x, 26), (x + 3, 22.5)], (0, 0, 0), 1.8)


# 14 | 128 | a document page bearing a grey video camera
def icon14(c):
    page(c, 4, 1, 28, 31, 7, shade=(232, 232, 232))
    c.rect(7, 27, 25, 28, LINE)
    # two film reels on top
    for x, r in ((10.5, 3.6), (17.5, 3.6)):
        c.circle(x, 10.5, r, (60, 60, 60))
        c.circle(x, 10.5, r - 1, (170, 170, 175))
        c.circle(x, 10.5, 1.0, (60, 60, 60))
    # body
    layer = c.layer()
    layer.rect(6, 14, 21, 23, (0, 0, 0, 255))
    c.rect(5, 13, 22, 24, (50, 50, 55))
    c.vgrad(6, 14, 21, 23, (200, 200, 205), (110, 110, 118), clip=layer)
    # lens hood to the right
    c.shape([(22, 16), (26.5, 13.5), (26.5, 23.5), (22, 21)], (140, 140, 148), (50, 50, 55), 1)
    c.rect(8, 16, 11, 18, (230, 40, 40))
    c.rect(13, 16, 19, 17, (80, 80, 85))


# 15 | 8 | a text page with a blue W emblem on its left
PAL15 = [OUT, WHITE, (160, 160, 160), (32, 80, 200), (16, 40, 128), (120, 168, 255), (0, 0, 0)]


def icon15(c):
    page(c, 7, 2, 30, 30, 0)
    for y in range(6, 28, 3):
        c.rect(18 if 10 <= y <= 24 else 10, y, 27 if y % 2 else 25, y + 1, (160, 160, 160))
    rounded_rect(c, 1, 9, 17, 25, 2, (16, 40, 128))
    rounded_rect(c, 2, 10, 16, 24, 1.5, (32, 80, 200))
    c.rect(3, 11, 15, 12, (120, 168, 255))
    c.line([(3.6, 13.2), (5.9, 21.5), (8.8, 15.0), (11.7, 21.5), (14.2, 13.2)], WHITE, 1.7)


# 16 | 64 | a white page with a turned-down corner bearing a maroon book
def icon16(c):
    page(c, 4, 1, 28, 31, 7, shade=(232, 232, 232))
    # a closed book standing upright, seen a little from the right: front
    # cover, the block of pages on the right, the spine on the left
    maroon, dark, light = (128, 16, 40), (64, 0, 16), (170, 50, 70)
    c.shape([(21, 10), (24, 8), (24, 25), (21, 28)], (248, 240, 215), (90, 40, 40), 0.8)
    for y in (12.5, 15.5, 18.5, 21.5, 24.5):
        c.line([(21.6, y), (23.5, y - 1.6)], (200, 185, 160), 0.5)
    c.shape([(9, 10), (21, 10), (24, 8), (12, 8)], light, dark, 0.8)
    c.rect(8, 9.5, 22, 28.5, dark)
    c.rect(9, 10.5, 21, 27.5, maroon)
    c.rect(9, 10.5, 11, 27.5, (96, 8, 28))
    c.rect(11, 10.5, 12, 27.5, light)
    # a gold title label and two bands
    c.frame(13.5, 13.5, 19.5, 18.5, (224, 184, 90), (150, 100, 30))
    c.rect(14.5, 15.5, 18.5, 16.5, (150, 100, 30))
    c.rect(12, 22, 21, 23, (224, 184, 90))
    c.rect(12, 24, 21, 24.6, (224, 184, 90))


# 17 | 16 | a yellow key in front of a tilted card that shows the four-pane
# flag
PAL17 = [BLACK, (64, 64, 64), (128, 128, 128), (200, 200, 200), WHITE,
         (255, 224, 0), (180, 130, 0), (255, 248, 150),
         FLAG[0], FLAG[1], FLAG[2], FLAG[3], (100, 100, 160), (120, 40, 0), (0, 90, 0)]


def icon17(c):
    card = rot([(5, 3), (27, 3), (27, 21), (5, 21)], 16, 12, -12)
    c.shape(card, (200, 200, 200), (64, 64, 64), 1)
    inner = rot([(7, 5), (25, 5), (25, 19), (7, 19)], 16, 12, -12)
    c.poly(inner, WHITE)
    fl = c.layer()
    wave_flag(fl, 10, 7, 12, 10, amp=0.9, periods=1.0, gap=1.0, shade=False)
    c.over(fl.rotated(12, 16, 12))
    # the key: bow at bottom left, blade to the right
    kc = (255, 224, 0)
    ko = (120, 70, 0)
    c.circle(8, 24, 5.2, ko)
    c.circle(8, 24, 4.2, kc)
    c.circle(8, 24, 1.7, ko)
    c.circle(8, 24, 0.9, (255, 255, 255))
    c.shape([(12, 22.6), (29, 22.6), (29, 25.4), (12, 25.4)], kc, ko, 0.9)
    c.shape([(22, 25.4), (24.2, 25.4), (24.2, 28.5), (22, 28.5)], kc, ko, 0.9)
    c.shape([(26, 25.4), (28.2, 25.4), (28.2, 27.5), (26, 27.5)], kc, ko, 0.9)
    c.line([(13, 23.4), (28, 23.4)], (255, 248, 150), 0.7)
    c.circle(6.5, 22, 0.9, (255, 248, 150))


# 18 | 256 | a screwdriver with an orange handle lying across a blue tilted
# square
def icon18(c):
    sq = rot([(5, 5), (27, 5), (27, 27), (5, 27)], 16, 16, 18)
    c.shape(sq, None, (10, 30, 100), 2.0)
    lay = c.layer()
    lay.poly(sq, (0, 0, 0, 255))
    c.vgrad(0, 0, 32, 32, (90, 150, 255), (20, 60, 190), clip=lay)
    sq2 = rot([(7.5, 7.5), (24.5, 7.5), (24.5, 24.5), (7.5, 24.5)], 16, 16, 18)
    c.shape(sq2, None, (140, 190, 255), 0.7)
    # screwdriver from bottom left (handle) to top right (tip)
    a = math.radians(-45)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux

    def P(s, t):
        return (4 + s * ux + t * vx, 28 + s * uy + t * vy)
    # shaft
    c.shape([P(12, -1.1), P(32, -1.1), P(32, 1.1), P(12, 1.1)], (200, 205, 215), (60, 60, 70), 0.8)
    c.line([P(13, -0.3), P(31, -0.3)], (250, 250, 255), 0.6)
    c.shape([P(31, -1.1), P(34, -0.4), P(34, 0.4), P(31, 1.1)], (150, 155, 165), (60, 60, 70), 0.8)
    # handle
    hp = [P(0, -2.6), P(1, -3.4), P(12, -3.4), P(13.5, -2.0), P(13.5, 2.0), P(12, 3.4), P(1, 3.4), P(0, 2.6)]
    c.shape(hp, (255, 130, 20), (140, 50, 0), 1.0)
    for s in (3.5, 6.5, 9.5):
        c.line([P(s, -2.6), P(s + 1.2, -2.6)], (255, 200, 120), 0.9)
        c.line([P(s, 1.4), P(s + 1.2, 1.4)], (200, 80, 0), 0.9)


# 19 | 256 | a blue circular button with a white question mark inside a white
# ring
def icon19(c):
    c.circle(16, 16, 15, (10, 40, 120))
    lay = c.layer()
    lay.circle(16, 16, 14, (0, 0, 0, 255))
    c.vgrad(0, 2, 32, 30, (110, 170, 255), (20, 70, 190), clip=lay)
    c.ring(16, 16, 11.5, 10.0, WHITE)
    c.glyph("?", 16, 16.3, 15, WHITE)
    hl = c.layer()
    hl.ellipse(7, 3.5, 25, 10, (255, 255, 255, 70))
    c.over(hl)


# 20 | 64 | a pale yellow folder bearing a blue e emblem
def icon20(c):
    folder(c)
    orbit_e(c, 17.5, 20.5, 21, tilt=-15, rx=10, ry=4.2, band_w=0.6,
            swoosh=(90, 180, 255), swoosh_dark=(20, 70, 170))


# 21 | 64 | a green and blue globe with the four-pane flag flying over it
def icon21(c):
    cx, cy, r = 13, 19, 11.5
    c.circle(cx, cy, r + 0.9, (10, 40, 90))
    lay = c.layer()
    lay.circle(cx, cy, r, (0, 0, 0, 255))
    c.vgrad(0, cy - r, 32, cy + r, (90, 170, 255), (10, 60, 170), clip=lay)
    land = c.layer()
    land.poly([(5, 13), (9, 10), (13, 11), (12, 15), (15, 17), (13, 21), (9, 20), (6, 17)], (0, 0, 0, 255))
    land.poly([(16, 22), (21, 20), (24, 23), (20, 29), (16, 28)], (0, 0, 0, 255))
    land.poly([(17, 10), (22, 11), (23, 14), (19, 14)], (0, 0, 0, 255))
    land.mask_from(lay)
    c.vgrad(0, 6, 32, 31, (120, 220, 80), (20, 120, 30), clip=land)
    hl = c.layer()
    hl.ellipse(5, 10, 14, 16, (255, 255, 255, 80))
    hl.mask_from(lay)
    c.over(hl)
    # the flag on a pole, over the globe's top right
    c.rect(17, 0.5, 18.2, 10, (60, 45, 30))
    c.circle(17.6, 0.9, 0.9, (200, 160, 40))
    wave_flag(c, 18.2, 1.4, 12.5, 9.5, amp=0.7, periods=0.6, gap=0.7, phase=0.4)


# 22 | 128 | a document page bearing a yellow square picture of a dark blue
# face with two white eyes
def icon22(c):
    page(c, 4, 1, 28, 31, 7, shade=(232, 232, 232))
    c.rect(7, 27, 25, 28, LINE)
    c.frame(7, 8, 25, 25, (255, 220, 30), (150, 110, 0))
    c.circle(16, 17, 6.8, (20, 30, 110))
    c.ellipse(11.5, 12.5, 15, 18, WHITE)
    c.ellipse(17, 12.5, 20.5, 18, WHITE)
    c.line(c.arc_poly(16, 19.2, 3.2, 2.2, 30, 150, 16), (120, 140, 220), 0.9)


# 23 | 64 | a film frame with grey sprocket strips on both sides, showing a
# wire-frame cube
def icon23(c):
    c.rect(2, 1, 30, 31, (40, 40, 44))
    for x in (3, 26):
        c.rect(x, 1, x + 3, 31, (150, 150, 156))
        for y in range(2, 31, 4):
            c.rect(x + 0.8, y, x + 2.2, y + 2, (40, 40, 44))
    c.rect(7, 4, 25, 28, (200, 230, 255))
    # wire-frame cube, front square and back square joined
    f = [(9.5, 12.5), (19.5, 12.5), (19.5, 24.5), (9.5, 24.5)]
    b = [(13.5, 7.5), (23.5, 7.5), (23.5, 19.5), (13.5, 19.5)]
    k = (10, 30, 120)
    c.line(b + [b[0]], (110, 140, 200), 0.9)
    c.line(f + [f[0]], k, 1.0)
    for p, q in zip(f, b):
        c.line([p, q], k if p != f[3] else (110, 140, 200), 0.9)


# 24 | 16 | a spiral-bound lined notepad with a blue fountain pen
PAL24 = [BLACK, (64, 64, 64), (128, 128, 128), (192, 192, 192), WHITE,
         (255, 252, 210), (120, 170, 240), (230, 60, 60),
         (20, 60, 200), (10, 30, 110), (90, 140, 255), (220, 180, 40), (140, 100, 0),
         (200, 200, 210), (255, 230, 150)]


def icon24(c):
    c.frame(2, 4, 23, 31, (255, 252, 210), (64, 64, 64))
    for y in range(10, 30, 3):
        c.rect(3, y, 22, y + 1, (120, 170, 240))
    c.rect(6, 5, 7, 30, (230, 60, 60))
    # the spiral: wire loops through punched holes along the top
    for x in range(4, 22, 3):
        c.circle(x + 0.5, 6.5, 0.8, (64, 64, 64))
        c.rect(x, 1, x + 1, 6.5, (128, 128, 128))
        c.rect(x + 1, 1.5, x + 1.6, 5.5, (192, 192, 192))
        c.rect(x, 1, x + 1.6, 2, (64, 64, 64))
    # the fountain pen, lying diagonally, nib down to the left
    a = math.radians(-58)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux

    def P(s, t):
        return (15.5 + s * ux + t * vx, 26.5 + s * uy + t * vy)
    blue, dark, light = (20, 60, 200), (10, 30, 110), (90, 140, 255)
    gold, dgold = (220, 180, 40), (140, 100, 0)
    # nib: a pointed gold triangle with a slit
    c.shape([P(0, -1.7), P(-5.5, 0), P(0, 1.7)], gold, dgold, 0.6)
    c.line([P(-0.5, 0), P(-4.6, 0)], (64, 64, 64), 0.5)
    # barrel and cap
    c.shape([P(0, -2.1), P(8, -2.1), P(8, 2.1), P(0, 2.1)], blue, dark, 0.8)
    c.shape([P(8, -2.4), P(18, -2.4), P(19.5, -1.5), P(19.5, 1.5), P(18, 2.4), P(8, 2.4)], blue, dark, 0.8)
    c.line([P(1, -1.0), P(17.5, -1.1)], light, 0.8)
    c.shape([P(8, -2.5), P(9.3, -2.5), P(9.3, 2.5), P(8, 2.5)], gold, dgold, 0.4)
    # the clip
    c.shape([P(10.5, 2.4), P(18, 2.4), P(18, 3.5), P(11.5, 3.5)], gold, dgold, 0.5)


# 25 | 64 | a page with a dark red banner lettered PNG above a large blue eye
# with a green lid
def icon25(c):
    from pixfont import draw_text, GLYPHS5
    page(c, 4, 1, 28, 31, 0, shade=(232, 232, 232))
    c.frame(2, 3, 30, 12, (150, 0, 0), (80, 0, 0))
    c.rect(3, 4, 29, 5, (200, 40, 40))
    draw_text(c, 8, 4, "PNG", WHITE, GLYPHS5, gap=2)
    # the eye
    cx, cy = 16, 22
    top = c.arc_poly(cx, cy + 5.5, 11, 10, 200, 340, 30)
    bot = c.arc_poly(cx, cy - 5.5, 11, 10, 20, 160, 30)
    c.shape(top + bot, WHITE, (40, 40, 40), 0.8)
    eye = c.layer()
    eye.poly(top + bot, (0, 0, 0, 255))
    iris = c.layer()
    iris.circle(cx, cy, 4.3, (20, 80, 210))
    iris.circle(cx, cy, 2.2, (0, 0, 0))
    iris.circle(cx - 1.3, cy - 1.3, 0.9, (255, 255, 255))
    iris.mask_from(eye)
    c.over(iris)
    lid = c.arc_poly(cx, cy + 5.5, 11.6, 10.8, 195, 345, 30) + \
        list(reversed(c.arc_poly(cx, cy + 5.5, 10.4, 8.0, 200, 340, 30)))
    c.shape(lid, (40, 170, 60), (10, 90, 30), 0.7)


ICONS = {
    0: (256, None, icon00),
    1: (256, None, icon01),
    2: (8, PAL02, icon02),
    3: (8, PAL03, icon03),
    4: (256, None, icon04),
    5: (128, None, icon05),
    6: (8, PAL06, icon06),
    7: (256, None, icon07),
    8: (256, None, icon08),
    9: (32, None, icon09),
    10: (256, None, icon10),
    11: (8, PAL11, icon11),
    12: (16, PAL12, icon12),
    13: (32, None, icon13),
    14: (128, None, icon14),
    15: (8, PAL15, icon15),
    16: (64, None, icon16),
    17: (16, PAL17, icon17),
    18: (256, None, icon18),
    19: (256, None, icon19),
    20: (64, None, icon20),
    21: (64, None, icon21),
    22: (128, None, icon22),
    23: (64, None, icon23),
    24: (16, PAL24, icon24),
    25: (64, None, icon25),
}
# 26 is the same image as 25 (the generator writes the same bytes).

PALETTE_SIZE = {k: v[0] for k, v in ICONS.items()}
PALETTE_SIZE[26] = 64
