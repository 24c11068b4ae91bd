"""docs/pictures.png: every picture with its index, enlarged 4x, on a
checkerboard so that transparency shows.  Cursor pixels that invert the
screen are shown inverted over the checkerboard; hot spots are marked with
a small red square outline."""

import io
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_B = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
Z = 4            # enlargement
CHECK = 8        # checker square, in sheet pixels
C1, C2 = (178, 206, 232), (232, 242, 252)  # a pale blue checkerboard
BG = (255, 255, 255)
INK = (20, 20, 20)


def checker(x, y):
    return C1 if ((x // CHECK) + (y // CHECK)) % 2 == 0 else C2


def tile_indexed(w, h, palette, indices, transparent=None, and_rows=None):
    """An enlarged RGB tile of an indexed picture over a checkerboard."""
    W, H = w * Z, h * Z
    im = Image.new("RGB", (W, H))
    px = im.load()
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
                    px[xx, yy] = checker(xx, yy) if is_tr else palette[v]
    return im


def tile_cursor(grid, hot):
    W = 32 * Z
    im = Image.new("RGB", (W, W))
    px = im.load()
    for y in range(32):
        for x in range(32):
            ch = grid[y][x]
            for yy in range(y * Z, y * Z + Z):
                for xx in range(x * Z, x * Z + Z):
                    b = checker(xx, yy)
                    px[xx, yy] = {".": b, "K": (0, 0, 0), "W": (255, 255, 255),
                                  "X": tuple(255 - v for v in b)}[ch]
    d = ImageDraw.Draw(im)
    hx, hy = hot
    d.rectangle([hx * Z - 1, hy * Z - 1, hx * Z + Z, hy * Z + Z], outline=(230, 0, 0), width=1)
    return im


def render(icon_list, burst_list, ico_images, cursor_grids):
    f_title = ImageFont.truetype(FONT_B, 22)
    f_head = ImageFont.truetype(FONT_B, 16)
    f_lab = ImageFont.truetype(FONT, 13)
    pad = 14
    cell = 32 * Z + pad
    cols = 9
    width = pad + cols * cell
    rows_icons = (len(icon_list) + cols - 1) // cols
    height = 50 + 30 + rows_icons * (cell + 22) + 30 + (64 * Z + 40) + 30 + (48 * Z + 40) + 30 + (32 * Z + 56) + 10
    sheet = Image.new("RGB", (width, height), BG)
    d = ImageDraw.Draw(sheet)
    d.text((pad, 12), "Deskhunt pictures, enlarged 4x (blue checkerboard = transparent)",
           font=f_title, fill=INK)
    y = 50
    d.text((pad, y), "Form2.Image1(k): icon pictures, 32 x 32 GIF  -  label: k (palette size)",
           font=f_head, fill=INK)
    y += 28
    for k, (pal, idx, tr, data) in enumerate(icon_list):
        r, cidx = divmod(k, cols)
        x0 = pad + cidx * cell
        y0 = y + r * (cell + 22)
        sheet.paste(tile_indexed(32, 32, pal, idx, tr), (x0, y0))
        label = "%d (%d)%s" % (k, len(pal), "  dead" if k == 0 else ("  = 25" if k == 26 else ""))
        d.text((x0, y0 + 32 * Z + 3), label, font=f_lab, fill=INK)
    y += rows_icons * (cell + 22) + 4
    d.text((pad, y), "Form2.Image2(f): burst frames, 64 x 64 GIF  -  label: f (palette size)",
           font=f_head, fill=INK)
    y += 28
    for f, (pal, idx, tr, data) in enumerate(burst_list):
        x0 = pad + f * (64 * Z + pad * 2)
        sheet.paste(tile_indexed(64, 64, pal, idx, tr), (x0, y))
        d.text((x0, y + 64 * Z + 3), "%d (%d)" % (f, len(pal)), font=f_lab, fill=INK)
    y += 64 * Z + 36
    d.text((pad, y), "deskhunt.ico: the program icon's three images", font=f_head, fill=INK)
    y += 28
    x0 = pad
    for w, h, bpp, pal, ix, am in ico_images:
        sheet.paste(tile_indexed(w, h, pal, ix, and_rows=am), (x0, y))
        d.text((x0, y + h * Z + 3), "%d x %d, %d colours" % (w, h, 1 << bpp), font=f_lab, fill=INK)
        x0 += max(w * Z, 150) + pad * 3
    y += 48 * Z + 36
    d.text((pad, y), "sight_large.cur and sight_small.cur (inverting pixels shown inverted, hot spot in red)",
           font=f_head, fill=INK)
    y += 28
    x0 = pad
    for name, grid, hot in cursor_grids:
        sheet.paste(tile_cursor(grid, hot), (x0, y))
        d.text((x0, y + 32 * Z + 3), name, font=f_lab, fill=INK)
        d.text((x0, y + 32 * Z + 19), "hot spot (%d, %d)" % hot, font=f_lab, fill=INK)
        x0 += 32 * Z + pad * 6
    buf = io.BytesIO()
    sheet.save(buf, "PNG")
    return buf.getvalue()
