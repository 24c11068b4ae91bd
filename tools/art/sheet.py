"""docs/pictures.png: every picture with its index, enlarged 4x, on a
checkerboard so that transparency shows.  Cursor pixels that invert the
screen are shown inverted over the checkerboard; hot spots are marked with
a small red square outline.  Drawn and written as PNG here, in plain
Python, so that the sheet is the same wherever it is made."""

import struct
import zlib
from pixfont import text57

Z = 4            # enlargement
CHECK = 8        # checker square, in sheet pixels
C1, C2 = (178, 206, 232), (232, 242, 252)  # a pale blue checkerboard
BG = (255, 255, 255)
INK = (20, 20, 20)


class Image:
    """An RGB picture: rows of (r, g, b)."""

    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w, self.h = w, h
        self.rows = [[colour] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = c

    def paste(self, other, x0, y0):
        for y, row in enumerate(other.rows):
            if 0 <= y0 + y < self.h:
                self.rows[y0 + y][x0:x0 + other.w] = row[:max(0, self.w - x0)]

    def outline(self, x0, y0, x1, y1, c):
        """A one-pixel rectangle outline, corners inclusive."""
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def text(self, x0, y0, s, scale, c, bold=False):
        ink, _ = text57(s, scale, bold)
        for x, y in ink:
            for yy in range(scale):
                for xx in range(scale):
                    self.put(x0 + x + xx, y0 + y + yy, c)

    def png(self):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + \
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def checker(x, y):
    return C1 if ((x // CHECK) + (y // CHECK)) % 2 == 0 else C2


def tile_indexed(w, h, palette, indices, transparent=None, and_rows=None):
    """An enlarged RGB tile of an indexed picture over a checkerboard."""
    W, H = w * Z, h * Z
    im = Image(W, H)
    px = im.rows
    for y in range(h):
        for x in range(w):
            if and_rows is not None:
                is_tr = and_rows[y][x] == 1
                v = indices[y][x]
            else:
                v = indices[y * w + x]
                is_tr = v == transparent
            for yy in range(y * Z, y * Z + Z):
                for xx in range(x * Z, x * Z + Z):
                    px[yy][xx] = checker(xx, yy) if is_tr else palette[v]
    return im


def tile_cursor(grid, hot):
    W = 32 * Z
    im = Image(W, W)
    px = im.rows
    for y in range(32):
        for x in range(32):
            ch = grid[y][x]
            for yy in range(y * Z, y * Z + Z):
                for xx in range(x * Z, x * Z + Z):
                    b = checker(xx, yy)
                    px[yy][xx] = {".": b, "K": (0, 0, 0), "W": (255, 255, 255),
                                  "X": tuple(255 - v for v in b)}[ch]
    hx, hy = hot
    im.outline(hx * Z - 1, hy * Z - 1, hx * Z + Z, hy * Z + Z, (230, 0, 0))
    return im


def render(icon_list, burst_list, ico_images, cursor_grids):
    def title(x, y, t):
        sheet.text(x, y, t, 3, INK)

    def head(x, y, t):
        sheet.text(x, y, t, 2, INK, bold=True)

    def label(x, y, t):
        sheet.text(x, y, t, 2, INK)

    pad = 14
    cell = 32 * Z + pad
    cols = 9
    width = pad + cols * cell
    rows_icons = (len(icon_list) + cols - 1) // cols
    height = 50 + 30 + rows_icons * (cell + 22) + 30 + (64 * Z + 40) + 30 + (48 * Z + 40) + 30 + (32 * Z + 56) + 10
    sheet = Image(width, height, BG)
    title(pad, 12, "Deskhunt pictures, enlarged 4x (blue checkerboard = transparent)")
    y = 50
    head(pad, y, "Form2.Image1(k): icon pictures, 32 x 32 GIF - label: k (palette size)")
    y += 28
    for k, (pal, idx, tr, data) in enumerate(icon_list):
        r, cidx = divmod(k, cols)
        x0 = pad + cidx * cell
        y0 = y + r * (cell + 22)
        sheet.paste(tile_indexed(32, 32, pal, idx, tr), x0, y0)
        text = "%d (%d)%s" % (k, len(pal), " dead" if k == 0 else (" = 25" if k == 26 else ""))
        label(x0, y0 + 32 * Z + 4, text)
    y += rows_icons * (cell + 22) + 4
    head(pad, y, "Form2.Image2(f): burst frames, 64 x 64 GIF - label: f (palette size)")
    y += 28
    for f, (pal, idx, tr, data) in enumerate(burst_list):
        x0 = pad + f * (64 * Z + pad * 2)
        sheet.paste(tile_indexed(64, 64, pal, idx, tr), x0, y)
        label(x0, y + 64 * Z + 4, "%d (%d)" % (f, len(pal)))
    y += 64 * Z + 36
    head(pad, y, "deskhunt.ico: the program icon's three images")
    y += 28
    x0 = pad
    for w, h, bpp, pal, ix, am in ico_images:
        sheet.paste(tile_indexed(w, h, pal, ix, and_rows=am), x0, y)
        label(x0, y + h * Z + 4, "%d x %d, %d colours" % (w, h, 1 << bpp))
        x0 += max(w * Z, 230) + pad * 3
    y += 48 * Z + 36
    head(pad, y, "sight_large.cur and sight_small.cur (inverting pixels shown inverted, hot spot in red)")
    y += 28
    x0 = pad
    for name, grid, hot in cursor_grids:
        sheet.paste(tile_cursor(grid, hot), x0, y)
        label(x0, y + 32 * Z + 4, name)
        label(x0, y + 32 * Z + 24, "hot spot (%d, %d)" % hot)
        x0 += 32 * Z + pad * 12
    return sheet.png()
