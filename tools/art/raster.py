"""Drawing helpers: supersampled drawing, reduction to the real size, and
reduction to a palette of a given size.

Everything here is plain Python with no imaging library, so that the same
sources give the same pixels on any machine.  A Canvas is drawn in picture
pixels (floats allowed); internally it is SS times larger and is
box-filtered down, which gives anti-aliased edges.

Sampling rule: a sub-pixel belongs to a shape when its centre lies inside
the shape (polygons by the non-zero winding rule, a centre exactly on a
left or top edge counts as inside, one on a right or bottom edge does not).
Shapes replace the sub-pixels they cover, alpha included; `over` composites
a layer with straight (non-premultiplied) alpha in integer arithmetic.

Pixels whose coverage is under one half become transparent; the others take
the average colour of their covered sub-pixels.  The palette step is our own
too (median cut, or nearest colour of a fixed palette).
"""

import math

SS = 8  # supersampling factor

CLEAR = (0, 0, 0, 0)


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


def _q(v):
    """A coordinate (in sub-pixels) on a grid of 1/4096: trigonometric
    functions may differ in their last bit from one C library or processor
    to another, and without this such a difference could move an edge
    across a sample point."""
    return round(v * 4096) / 4096


def _first(v):
    """The first sub-pixel index whose centre lies at or after v."""
    return math.ceil(v - 0.5)


class Canvas:
    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.W, self.H = w * ss, h * ss
        self.px = [CLEAR] * (self.W * self.H)

    # --------------------------------------------------------- low level
    def _span(self, j, xa, xb, c):
        """Fill row j over the sub-pixels whose centres lie in [xa, xb)."""
        if j < 0 or j >= self.H:
            return
        i0 = max(0, _first(xa))
        i1 = min(self.W, _first(xb))
        if i1 > i0:
            base = j * self.W
            self.px[base + i0:base + i1] = [c] * (i1 - i0)

    def _rows(self, y0, y1):
        """Sub-pixel rows whose centres lie in [y0, y1) (sub-pixel units)."""
        return range(max(0, _first(y0)), min(self.H, _first(y1)))

    def _fill_path(self, contours, c):
        """Non-zero fill of closed contours given in sub-pixel units."""
        edges = []
        for pts in contours:
            n = len(pts)
            pts = [(_q(x), _q(y)) for x, y in pts]
            for k in range(n):
                x0, y0 = pts[k]
                x1, y1 = pts[(k + 1) % n]
                if y0 == y1:
                    continue
                if y0 < y1:
                    edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), 1))
                else:
                    edges.append((y1, y0, x1, (x0 - x1) / (y0 - y1), -1))
        if not edges:
            return
        ymin = min(e[0] for e in edges)
        ymax = max(e[1] for e in edges)
        for j in self._rows(ymin, ymax):
            yc = j + 0.5
            xs = [(e[2] + (yc - e[0]) * e[3], e[4]) for e in edges if e[0] <= yc < e[1]]
            xs.sort()
            wind = 0
            start = None
            for x, d in xs:
                before = wind
                wind += d
                if before == 0 and wind != 0:
                    start = x
                elif before != 0 and wind == 0:
                    self._span(j, start, x, c)

    # ------------------------------------------------------- primitives
    # Rectangles use pixel-edge coordinates: rect(0,0,2,2) covers pixels 0
    # and 1.
    def rect(self, x0, y0, x1, y1, fill):
        s = self.ss
        c = col(fill)
        for j in self._rows(_q(y0 * s), _q(y1 * s)):
            self._span(j, _q(x0 * s), _q(x1 * s), c)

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
        s = self.ss
        self._fill_path([[(x * s, y * s) for x, y in pts]], col(fill))

    def ellipse(self, x0, y0, x1, y1, fill):
        """The ellipse inscribed in the box with pixel edges x0..x1, y0..y1."""
        s = self.ss
        c = col(fill)
        x0, y0, x1, y1 = _q(x0 * s), _q(y0 * s), _q(x1 * s), _q(y1 * s)
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        rx, ry = (x1 - x0) / 2, (y1 - y0) / 2
        if rx <= 0 or ry <= 0:
            return
        for j in self._rows(cy - ry, cy + ry):
            t = (j + 0.5 - cy) / ry
            q = 1 - t * t
            if q <= 0:
                continue
            dx = rx * math.sqrt(q)
            self._span(j, cx - dx, cx + dx, c)

    def circle(self, cx, cy, r, fill):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, fill)

    def ring(self, cx, cy, r_out, r_in, fill):
        """An annulus: the outer circle with the inner one as a hole (the
        two contours wind in opposite senses)."""
        n = 96
        outer = [(cx + r_out * math.cos(2 * math.pi * i / n),
                  cy + r_out * math.sin(2 * math.pi * i / n)) for i in range(n)]
        inner = [(cx + r_in * math.cos(-2 * math.pi * i / n),
                  cy + r_in * math.sin(-2 * math.pi * i / n)) for i in range(n)]
        s = self.ss
        self._fill_path([[(x * s, y * s) for x, y in outer],
                         [(x * s, y * s) for x, y in inner]], col(fill))

    def line(self, pts, fill, w=1.0):
        """A polyline of width w: square-ended segments, rounded joints."""
        c = col(fill)
        r = w / 2
        segs = [(p, q) for p, q in zip(pts, pts[1:]) if p != q]
        for (x0, y0), (x1, y1) in segs:
            d = math.hypot(x1 - x0, y1 - y0)
            nx, ny = -(y1 - y0) / d * r, (x1 - x0) / d * r
            self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                       (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], c)
        for (_, p), _ in zip(segs, segs[1:]):
            self.circle(p[0], p[1], r, c)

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

    # ----------------------------------------------------------- layers
    def layer(self):
        return Canvas(self.w, self.h, self.ss)

    def over(self, layer):
        """Composite layer over this canvas (straight alpha)."""
        dst = self.px
        for i, s in enumerate(layer.px):
            sa = s[3]
            if sa == 0:
                continue
            if sa == 255:
                dst[i] = s
                continue
            d = dst[i]
            da = d[3] * (255 - sa)
            oa = sa * 255 + da                      # alpha, times 255
            half = oa // 2
            dst[i] = ((s[0] * sa * 255 + d[0] * da + half) // oa,
                      (s[1] * sa * 255 + d[1] * da + half) // oa,
                      (s[2] * sa * 255 + d[2] * da + half) // oa,
                      (oa + 127) // 255)

    def mask_from(self, other):
        """Keep only where the other canvas is opaque (alpha times alpha)."""
        px = self.px
        for i, m in enumerate(other.px):
            p = px[i]
            if p[3] == 0 or m[3] == 255:
                continue
            px[i] = (p[0], p[1], p[2], (p[3] * m[3] + 127) // 255)

    def rotated(self, deg, cx, cy):
        """A copy turned by deg degrees anticlockwise (as seen, y down)
        about picture point (cx, cy); each sub-pixel takes the nearest
        source sub-pixel."""
        out = self.layer()
        s = self.ss
        a = math.radians(deg)
        ca, sa = math.cos(a), math.sin(a)
        ox, oy = cx * s, cy * s
        W, H = self.W, self.H
        src, dst = self.px, out.px
        for j in range(H):
            dy = j + 0.5 - oy
            for i in range(W):
                dx = i + 0.5 - ox
                # inverse map: turn the destination point back (clockwise)
                sx = math.floor(_q(ox + dx * ca - dy * sa))
                sy = math.floor(_q(oy + dx * sa + dy * ca))
                if 0 <= sx < W and 0 <= sy < H:
                    dst[j * W + i] = src[sy * W + sx]
        return out

    def vgrad(self, x0, y0, x1, y1, top, bottom, clip=None):
        """Vertical gradient over a rectangle, one colour per sub-pixel row
        from top to bottom; with clip (a Canvas), only where that canvas is
        opaque."""
        s = self.ss
        layer = self.layer()
        rows = self._rows(_q(y0 * s), _q(y1 * s))
        n = len(rows)
        for k, j in enumerate(rows):
            layer._span(j, _q(x0 * s), _q(x1 * s), mix(top, bottom, k / max(1, n - 1)))
        if clip is not None:
            layer.mask_from(clip)
        self.over(layer)

    # ------------------------------------------------------------ shapes
    def shape(self, pts, fill, outline=None, w=1.0):
        """Filled polygon with an outline stroke centred on its edges."""
        if fill is not None:
            self.poly(pts, fill)
        if outline is not None:
            self.line(list(pts) + [pts[0], pts[1]], outline, w)

    def glyph(self, ch, cx, cy, size, fill, outline=None, ow=1.0):
        """A bold letter of our own stroke design ('e' or '?'), its ink box
        centred on (cx, cy); size is the letter's em in picture pixels.
        With outline, the strokes are first drawn ow wider on each side in
        that colour."""
        parts = GLYPHS[ch](cx, cy, size)
        if outline is not None:
            self._glyph_parts(parts, outline, ow)
        self._glyph_parts(parts, fill, 0.0)

    def _glyph_parts(self, parts, fill, grow):
        for kind, data, w in parts:
            if kind == "stroke":
                self.line(data, fill, w + 2 * grow)
                if grow:   # the widened ends stay square but reach out too
                    for p, q in ((data[0], data[1]), (data[-1], data[-2])):
                        d = math.hypot(p[0] - q[0], p[1] - q[1])
                        e = (p[0] + (p[0] - q[0]) / d * grow, p[1] + (p[1] - q[1]) / d * grow)
                        self.line([p, e], fill, w + 2 * grow)
            else:
                x0, y0, x1, y1 = data
                self.rect(x0 - grow, y0 - grow, x1 + grow, y1 + grow, fill)

    def stamp(self, x, y, rows, cmap):
        """Draw a pixel sprite: rows of characters, each mapped by cmap to a
        colour ('.' or a character missing from cmap: leave as is)."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in cmap:
                    self.rect(x + i, y + j, x + i + 1, y + j + 1, cmap[ch])

    # ----------------------------------------------------------- result
    def reduce(self, threshold=0.5):
        """Box-filter to the real size. Returns rows of (r, g, b) or None."""
        s = self.ss
        W = self.W
        px = self.px
        out = []
        limit = threshold * 255 * s * s
        for y in range(self.h):
            row = []
            for x in range(self.w):
                ar = ag = ab = aa = 0
                for yy in range(y * s, y * s + s):
                    base = yy * W + x * s
                    for r, g, b, a in px[base:base + s]:
                        if a:
                            ar += r * a
                            ag += g * a
                            ab += b * a
                            aa += a
                if aa < limit or aa == 0:
                    row.append(None)
                else:
                    row.append(((2 * ar + aa) // (2 * aa), (2 * ag + aa) // (2 * aa),
                                (2 * ab + aa) // (2 * aa)))
            out.append(row)
        return out


# ------------------------------------------------------------------ letters
# Each returns the letter's parts for an em of `size` picture pixels with
# its ink box centred on (cx, cy): ("stroke", centre line, width) or
# ("rect", box, 0).

def _glyph_e(cx, cy, size):
    w, h, sw = 0.60 * size, 0.57 * size, 0.135 * size
    rx, ry = (w - sw) / 2, (h - sw) / 2
    bar_y = cy - 0.03 * h
    # the bar, then the bowl from its right end over the top, round the
    # left and along the bottom to the tail at the lower right
    arc = [(cx + rx * math.cos(math.radians(-a)), cy + ry * math.sin(math.radians(-a)))
           for a in range(0, 316, 5)]
    arc[0] = (cx + rx, bar_y)
    return [("stroke", [(cx - rx - sw / 2, bar_y), (cx + rx, bar_y)], sw * 0.75),
            ("stroke", arc, sw)]


def _glyph_question(cx, cy, size):
    w, h, sw = 0.46 * size, 0.73 * size, 0.17 * size
    top = cy - h / 2
    r = (w - sw) / 2
    by = top + sw / 2 + r
    hook = [(cx + r * math.cos(math.radians(a)), by + r * math.sin(math.radians(a)))
            for a in range(190, 391, 10)]
    stem_top = by + r + 0.05 * size
    hook += [(cx + 0.02 * size, stem_top), (cx, top + 0.60 * h)]
    d = sw * 1.15
    return [("stroke", hook, sw),
            ("rect", (cx - d / 2, top + h - d, cx + d / 2, top + h), 0)]


GLYPHS = {"e": _glyph_e, "?": _glyph_question}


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
        reps.append(tuple((2 * sum(c[0][ch] * c[1] for c in bx) + t) // (2 * t)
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
