#!/usr/bin/python3
"""Writes every picture and the sound of Deskhunt from the readable sources
in tools/art/:

  assets/icon00.gif .. icon26.gif   Form2.Image1(0..26), 32 x 32 GIF89a
  assets/burst0.gif .. burst3.gif   Form2.Image2(0..3), 64 x 64 GIF89a
  assets/deskhunt.ico               the program icon (32/16 x 16 colours, 48 x 256)
  assets/sight_large.cur            the large sight (two 32 x 32 images)
  assets/sight_small.cur            the small sight
  Glass3.wav                        the hit sound
  docs/pictures.png                 every picture enlarged 4x, on a checkerboard

Usage:  tools/make_assets.py [--out DIR]      (default: the repository)

Deterministic: the same sources give the same bytes on any machine.  Plain
Python 3 and its standard library: the drawing, the palettes, the letters
and every file format (GIF, ICO, CUR, WAV, PNG) are written in tools/art/,
with no imaging library and no font files.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "art"))

import formats        # noqa: E402
import raster         # noqa: E402
import icons          # noqa: E402
import burst          # noqa: E402
import sights         # noqa: E402
import program_icon   # noqa: E402
import glass          # noqa: E402
import sheet          # noqa: E402


def build_icons():
    """-> list of 27 (palette, indices) and their GIF bytes."""
    out = []
    for k in range(26):
        size, fixed, draw = icons.ICONS[k]
        c = raster.Canvas(32, 32)
        draw(c)
        rows = c.reduce()
        pal, idx, tr = raster.palettise(rows, size, fixed)
        out.append((pal, idx, tr, formats.gif89a(32, 32, pal, idx, tr)))
    out.append(out[25])
    return out


def build_bursts():
    out = []
    for f, fn in enumerate(burst.FRAMES):
        size, colours = burst.PALETTES[f]
        c = fn()
        rows = c.reduce()
        pal, idx, tr = raster.palettise(rows, size, colours)
        out.append((pal, idx, tr, formats.gif89a(64, 64, pal, idx, tr)))
    return out


def build_program_icon():
    images = []   # (w, h, bpp, palette, index rows, and rows)
    # 32 x 32, 16 colours
    rows32 = program_icon.image32().reduce()
    i32, a32 = program_icon.palettise_fixed(rows32, program_icon.VGA16)
    images.append((32, 32, 4, program_icon.VGA16, i32, a32))
    # 16 x 16, 16 colours (drawn pixel by pixel)
    rows16 = program_icon.image16()
    i16, a16 = program_icon.palettise_fixed(rows16, program_icon.VGA16)
    images.append((16, 16, 4, program_icon.VGA16, i16, a16))
    # 48 x 48, 256 colours
    rows48 = program_icon.image48().reduce()
    pal48 = program_icon.palette256(rows48)
    i48, a48 = program_icon.palettise_fixed(rows48, pal48)
    images.append((48, 48, 8, pal48, i48, a48))
    data = formats.ico([(w, h, bpp, formats.dib(w, h, bpp, pal, ix, am))
                        for w, h, bpp, pal, ix, am in images])
    return images, data


MONO = [(0, 0, 0), (255, 255, 255)]


def build_cursors():
    large_mono = sights.large_sight(False)
    large_16 = sights.large_sight(True)
    small = sights.small_sight()

    def mono_dib(grid):
        andm, xor = sights.masks(grid)
        return formats.dib(32, 32, 1, MONO, xor, andm)

    def dib16(grid):
        andm, xor = sights.masks(grid)
        xor16 = [[15 if v else 0 for v in row] for row in xor]  # 15 = white
        return formats.dib(32, 32, 4, program_icon.VGA16, xor16, andm)

    large = formats.cur([(32, 32, 1, 0, 0, mono_dib(large_mono)),
                         (32, 32, 4, 16, 15, dib16(large_16))])
    smallc = formats.cur([(32, 32, 1, 16, 16, mono_dib(small))])
    grids = [("large sight, monochrome", large_mono, (0, 0)),
             ("large sight, 16 colours", large_16, (16, 15)),
             ("small sight", small, (16, 16))]
    return grids, large, smallc


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description="Writes every picture and the sound of Deskhunt "
                                 "from the sources in tools/art/.")
    ap.add_argument("--out", default=os.path.dirname(HERE),
                    help="folder to write into (default: the repository)")
    args = ap.parse_args()
    out = args.out

    icon_list = build_icons()
    for k, (_, _, _, data) in enumerate(icon_list):
        write(os.path.join(out, "assets", "icon%02d.gif" % k), data)
    burst_list = build_bursts()
    for f, (_, _, _, data) in enumerate(burst_list):
        write(os.path.join(out, "assets", "burst%d.gif" % f), data)
    ico_images, ico_data = build_program_icon()
    write(os.path.join(out, "assets", "deskhunt.ico"), ico_data)
    cursor_grids, large, small = build_cursors()
    write(os.path.join(out, "assets", "sight_large.cur"), large)
    write(os.path.join(out, "assets", "sight_small.cur"), small)
    write(os.path.join(out, "Glass3.wav"), formats.wav(glass.synth()))
    png = sheet.render(icon_list, burst_list, ico_images, cursor_grids)
    write(os.path.join(out, "docs", "pictures.png"), png)


if __name__ == "__main__":
    main()
