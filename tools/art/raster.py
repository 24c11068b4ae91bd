"""Drawing helpers: supersampled drawing, reduction to the real size, and
reduction to a palette of a given size.

A Canvas is drawn in picture pixels (floats allowed); internally it is
SS times larger and is box-filtered down, which gives anti-aliased edges.
Pixels whose coverage is under one half become transparent; the others take
the average colour of their covered sub-pixels.  The palette step is our own
(median cut, or nearest colour of a fixed palette) so that the output does
not depend on a library's quantiser.
"""

import math
from PIL import Image, ImageDraw

SS = 8  # supersampling factor


def hexrgb(s):
    s = s.lstrip("#")
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


def col(c):
    if isinstance(c, str):
        c = hexrgb(c)
    if len(c) == 3:
        c = tuple(c) + (255,)
    return tuple(c)


def mix(a, b, t):
    a, b = col(a), col(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


class Canvas:
    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    # coordinate transform
    def P(self, pts):
        s = self.ss
        return [(x * s, y * s) for x, y in pts]

    def box(self, x0, y0, x1, y1):
        s = self.ss
        return [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1]

    # primitives -- rectangles use pixel-edge coordinates: rect(0,0,2,2)
    # covers pixels 0 and 1.
    def rect(self, x0, y0, x1, y1, fill):
        self.d.rectangle(self.box(x0, y0, x1, y1), fill=col(fill))

    def frame(self, x0, y0, x1, y1, fill, outline, w=1):
        if fill is not None:
            self.rect(x0, y0, x1, y1, outline)
            self.rect(x0 + w, y0 + w, x1 - w, y1 - w, fill)
        else:
            self.rect(x0, y0, x1, y0 + w, outline)
            self.rect(x0, y1 - w, x1, y1, outline)
            self.rect(x0, y0, x0 + w, y1, outline)
            self.rect(x1 - w, y0, x1, y1, outline)

    def poly(self, pts, fill):
        self.d.polygon(self.P(pts), fill=col(fill))

    def ellipse(self, x0, y0, x1, y1, fill):
        self.d.ellipse(self.box(x0, y0, x1, y1), fill=col(fill))

    def circle(self, cx, cy, r, fill):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, fill)

    def ring(self, cx, cy, r_out, r_in, fill):
        """A ring drawn as a polygon with a hole (even-odd by two passes is
        not available, so draw as many quads)."""
        n = 96
        for i in range(n):
            a0 = 2 * math.pi * i / n
            a1 = 2 * math.pi * (i + 1) / n
            self.poly([(cx + r_out * math.cos(a0), cy + r_out * math.sin(a0)),
                       (cx + r_out * math.cos(a1), cy + r_out * math.sin(a1)),
                       (cx + r_in * math.cos(a1), cy + r_in * math.sin(a1)),
                       (cx + r_in * math.cos(a0), cy + r_in * math.sin(a0))],
                      fill)

    def line(self, pts, fill, w=1.0):
        self.d.line(self.P(pts), fill=col(fill), width=max(1, int(round(w * self.ss))),
                    joint="curve")

    def thick(self, p0, p1, fill, w=1.0):
        """A straight stroke with round caps."""
        self.line([p0, p1], fill, w)
        r = w / 2
        self.circle(p0[0], p0[1], r, fill)
        self.circle(p1[0], p1[1], r, fill)

    def arc_poly(self, cx, cy, rx, ry, a0, a1, n=48):
        return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                 cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
                for i in range(n + 1)]

    def text(self, xy, s, font, fill):
        s_ = self.ss
        self.d.text((xy[0] * s_, xy[1] * s_), s, font=font, fill=col(fill))

    def paste(self, other, x, y):
        """Paste another (same-ss) canvas at picture pixel (x, y)."""
        self.img.alpha_composite(other.img, (int(x * self.ss), int(y * self.ss)))

    def mask_from(self, other):
        """Keep only where the other canvas is opaque (clip)."""
        a = other.img.getchannel("A")
        r, g, b, al = self.img.split()
        from PIL import ImageChops
        al = ImageChops.multiply(al, a)
        self.img = Image.merge("RGBA", (r, g, b, al))
        self.d = ImageDraw.Draw(self.img)

    # result
    def reduce(self, threshold=0.5):
        """Box-filter to the real size. Returns rows of (r, g, b) or None."""
        s = self.ss
        src = self.img.load()
        out = []
        n = s * s
        for y in range(self.h):
            row = []
            for x in range(self.w):
                ar = ag = ab = aa = 0
                for yy in range(y * s, y * s + s):
                    for xx in range(x * s, x * s + s):
                        r, g, b, a = src[xx, yy]
                        ar += r * a
                        ag += g * a
                        ab += b * a
                        aa += a
                if aa < threshold * 255 * n or aa == 0:
                    row.append(None)
                else:
                    row.append((int(ar / aa + 0.5), int(ag / aa + 0.5),
                                int(ab / aa + 0.5)))
            out.append(row)
        return out


# ---------------------------------------------------------------- palettes

def _dist(a, b):
    # weighted RGB distance (roughly perceptual)
    dr = a[0] - b[0]
    dg = a[1] - b[1]
    db = a[2] - b[2]
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db


def nearest(c, palette):
    best, bi = None, 0
    for i, p in enumerate(palette):
        if p is None:
            continue
        d = _dist(c, p)
        if best is None or d < best:
            best, bi = d, i
    return bi


def median_cut(colours, k):
    """colours: list of (rgb, count). Returns at most k representative
    colours (deterministic)."""
    boxes = [colours]
    while len(boxes) < k:
        # split the box with the largest weighted range
        best = None
        for i, bx in enumerate(boxes):
            if len(bx) < 2:
                continue
            for ch in range(3):
                vals = [c[0][ch] for c in bx]
                rng = (max(vals) - min(vals)) * (1 + math.log(sum(c[1] for c in bx)))
                if best is None or rng > best[0]:
                    best = (rng, i, ch)
        if best is None or best[0] == 0:
            break
        _, i, ch = best
        bx = sorted(boxes[i], key=lambda c: (c[0][ch], c[0]))
        total = sum(c[1] for c in bx)
        acc, cut = 0, 1
        for j, c in enumerate(bx):
            acc += c[1]
            if acc * 2 >= total:
                cut = max(1, min(len(bx) - 1, j + 1))
                break
        boxes[i:i + 1] = [bx[:cut], bx[cut:]]
    reps = []
    for bx in boxes:
        t = sum(c[1] for c in bx)
        reps.append(tuple(int(sum(c[0][ch] * c[1] for c in bx) / t + 0.5)
                          for ch in range(3)))
    return reps


TRANSPARENT_RGB = (0, 0, 0)


def palettise(rows, size, fixed=None):
    """Map reduced rows to (palette, indices, transparent_index).

    The palette has exactly `size` entries. Entry 0 is the transparent one.
    With `fixed` (a list of size-1 colours) the colours are those and every
    pixel takes the nearest; without it the picture's own colours are used
    (exactly if they fit, else reduced by median cut) and the remaining
    entries are filled with unused black.
    """
    opaque = [c for row in rows for c in row if c is not None]
    if fixed is not None:
        fixed = [hexrgb(c) if isinstance(c, str) else tuple(c) for c in fixed]
        assert len(fixed) == size - 1, (len(fixed), size)
        colours = fixed
    else:
        counts = {}
        for c in opaque:
            counts[c] = counts.get(c, 0) + 1
        if len(counts) <= size - 1:
            colours = sorted(counts)
        else:
            colours = sorted(median_cut(sorted(counts.items()), size - 1))
    palette = [TRANSPARENT_RGB] + list(colours)
    palette += [(0, 0, 0)] * (size - len(palette))
    cache = {}
    idx = []
    for row in rows:
        for c in row:
            if c is None:
                idx.append(0)
            else:
                if c not in cache:
                    cache[c] = 1 + nearest(c, colours)
                idx.append(cache[c])
    return palette, idx, 0


# ------------------------------------------------------------ more drawing

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"


def font(size_px, bold=True, serif=False, ss=SS):
    from PIL import ImageFont
    name = ("DejaVuSerif" if serif else "DejaVuSans") + ("-Bold" if bold else "") + ".ttf"
    return ImageFont.truetype(FONT_DIR + name, int(round(size_px * ss)))


def _shape(self, pts, fill, outline=None, w=1.0):
    """Filled polygon with an outline stroke centred on its edges."""
    if fill is not None:
        self.poly(pts, fill)
    if outline is not None:
        self.line(list(pts) + [pts[0], pts[1]], outline, w)


def _glyph(self, ch, cx, cy, size, fill, bold=True, serif=False, outline=None, ow=1.0):
    """A letter from DejaVu, its ink box centred on (cx, cy); size is the
    font size in picture pixels."""
    f = font(size, bold, serif, self.ss)
    l, t, r, b = self.d.textbbox((0, 0), ch, font=f)
    x = cx * self.ss - (l + r) / 2
    y = cy * self.ss - (t + b) / 2
    if outline is not None:
        k = int(round(ow * self.ss))
        self.d.text((x, y), ch, font=f, fill=col(outline), stroke_width=k,
                    stroke_fill=col(outline))
    self.d.text((x, y), ch, font=f, fill=col(fill))


def _vgrad(self, x0, y0, x1, y1, top, bottom, clip=None):
    """Vertical gradient over a rectangle; with clip (a Canvas), only where
    that canvas is opaque."""
    s = self.ss
    layer = Canvas(self.w, self.h, s)
    n = int((y1 - y0) * s)
    for i in range(n):
        t = i / max(1, n - 1)
        layer.d.line([(x0 * s, y0 * s + i), (x1 * s - 1, y0 * s + i)], fill=mix(top, bottom, t))
    if clip is not None:
        layer.mask_from(clip)
    self.img.alpha_composite(layer.img)


def _clip_layer(self):
    return Canvas(self.w, self.h, self.ss)


def _under(self, layer):
    """Composite layer over this canvas."""
    self.img.alpha_composite(layer.img)


Canvas.shape = _shape
Canvas.glyph = _glyph
Canvas.vgrad = _vgrad
Canvas.layer = _clip_layer
Canvas.over = _under


def gear_points(cx, cy, r_out, r_in, teeth, phase=0.0, n_per=12):
    pts = []
    for k in range(teeth):
        for j in range(n_per):
            u = j / n_per  # position within one tooth period
            a = 2 * math.pi * (k + u) / teeth + phase
            # trapezoid: rise 0.0-0.15, top 0.15-0.45, fall 0.45-0.6, root
            if u < 0.12:
                r = r_in + (r_out - r_in) * (u / 0.12)
            elif u < 0.42:
                r = r_out
            elif u < 0.54:
                r = r_out - (r_out - r_in) * ((u - 0.42) / 0.12)
            else:
                r = r_in
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def _stamp(self, x, y, rows, cmap):
    """Draw a pixel sprite: rows of characters, each mapped by cmap to a
    colour ('.' or a character missing from cmap: leave as is)."""
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch in cmap:
                self.rect(x + i, y + j, x + i + 1, y + j + 1, cmap[ch])


Canvas.stamp = _stamp
