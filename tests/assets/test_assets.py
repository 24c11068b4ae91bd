#!/usr/bin/python3
"""File-level tests of the committed pictures and sound.

Everything is checked from the files' bytes, with parsers written here
(independent of the generator's writers); Pillow is used only as a second,
independent decoder of the GIF and icon files.  The expected facts are the pictures' required
formats, written out below, not read from the generator.

Run:  tests/assets/test_assets.py [TestClass ...]
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(REPO, "assets")

# The icon pictures: palette size of each index.
ICON_PALETTE = {0: 256, 1: 256, 2: 8, 3: 8, 4: 256, 5: 128, 6: 8, 7: 256, 8: 256,
                9: 32, 10: 256, 11: 8, 12: 16, 13: 32, 14: 128, 15: 8, 16: 64,
                17: 16, 18: 256, 19: 256, 20: 64, 21: 64, 22: 128, 23: 64,
                24: 16, 25: 64, 26: 64}
# The burst frames.
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
RED, DARK_RED = (255, 0, 0), (128, 0, 0)
LIGHT_RED, DARK_GREY = (255, 60, 60), (60, 60, 60)
BURST_PALETTE = {0: 8, 1: 8, 2: 8, 3: 4}
BURST_COLOURS = {
    0: {BLACK, WHITE, RED, DARK_RED, LIGHT_RED, DARK_GREY},
    1: {BLACK, WHITE, RED, DARK_RED},
    2: {BLACK, WHITE, RED, DARK_RED},
    3: {BLACK, WHITE},
}


def read(name):
    with open(os.path.join(ASSETS, name), "rb") as f:
        return f.read()


# ------------------------------------------------------------ GIF parsing

class Gif:
    """A strict parser of the subset the store allows, recording every
    block so that the tests can check the layout."""

    def __init__(self, data):
        self.data = data
        self.blocks = []          # sequence of block kinds, in file order
        p = 0
        self.signature = data[0:6]
        p = 6
        (self.width, self.height, packed, self.bg, self.aspect) = \
            struct.unpack_from("<HHBBB", data, p)
        p += 7
        self.has_gct = bool(packed & 0x80)
        self.gct_size = 2 << (packed & 7) if self.has_gct else 0
        self.palette = [tuple(data[p + 3 * i:p + 3 * i + 3]) for i in range(self.gct_size)]
        p += 3 * self.gct_size
        self.images = []
        self.gce = None
        self.gce_before_image = False
        while True:
            b = data[p]
            if b == 0x3B:
                self.blocks.append("trailer")
                p += 1
                break
            if b == 0x21:
                label = data[p + 1]
                p += 2
                if label == 0xF9:
                    size = data[p]
                    assert size == 4, "GCE block size"
                    packed_g, delay, tr, term = struct.unpack_from("<BHBB", data, p + 1)
                    assert term == 0
                    self.gce = dict(packed=packed_g, delay=delay, transparent=tr)
                    self.blocks.append("gce")
                    p += 6
                else:
                    self.blocks.append("ext%02x" % label)
                    while data[p]:
                        p += data[p] + 1
                    p += 1
                continue
            if b == 0x2C:
                x, y, w, h, ipacked = struct.unpack_from("<HHHHB", data, p + 1)
                p += 10
                if "gce" in self.blocks:
                    self.gce_before_image = True
                lct = bool(ipacked & 0x80)
                interlaced = bool(ipacked & 0x40)
                if lct:
                    p += 3 * (2 << (ipacked & 7))
                min_code = data[p]
                p += 1
                chunks = bytearray()
                while data[p]:
                    n = data[p]
                    chunks += data[p + 1:p + 1 + n]
                    p += n + 1
                p += 1
                self.images.append(dict(x=x, y=y, w=w, h=h, lct=lct, interlaced=interlaced,
                                        min_code=min_code, lzw=bytes(chunks)))
                self.blocks.append("image")
                continue
            raise AssertionError("unknown block 0x%02x at %d" % (b, p))
        self.trailing = data[p:]

    def pixels(self):
        im = self.images[0]
        return lzw_decode(im["lzw"], im["min_code"], im["w"] * im["h"])


def lzw_decode(data, min_code, count):
    """A plain GIF LZW decoder, written from the GIF89a format description."""
    clear = 1 << min_code
    eoi = clear + 1
    width = min_code + 1
    table = [[i] for i in range(clear)] + [None, None]
    prev = None
    out = []
    bitpos = 0
    nbits = len(data) * 8
    saw_eoi = False
    while bitpos + width <= nbits:
        code = 0
        for i in range(width):
            if data[(bitpos + i) >> 3] & (1 << ((bitpos + i) & 7)):
                code |= 1 << i
        bitpos += width
        if code == clear:
            table = [[i] for i in range(clear)] + [None, None]
            width = min_code + 1
            prev = None
            continue
        if code == eoi:
            saw_eoi = True
            break
        if prev is None:
            entry = table[code]
            out += entry
            prev = entry
            continue
        if code < len(table):
            entry = table[code]
            table.append(prev + [entry[0]])
        elif code == len(table):
            entry = prev + [prev[0]]
            table.append(entry)
        else:
            raise AssertionError("bad LZW code %d (table %d)" % (code, len(table)))
        out += entry
        prev = entry
        if len(table) >= (1 << width) and width < 12:
            width += 1
    assert saw_eoi, "no end-of-information code"
    assert len(out) == count, (len(out), count)
    return out


def pillow_indices(path):
    from PIL import Image
    with Image.open(path) as im:
        assert im.mode == "P", im.mode
        return list(im.getdata()), im.size


class GifFormat(unittest.TestCase):
    """The picture format, for all 31 store pictures."""

    def files(self):
        for k in range(27):
            yield "icon%02d.gif" % k, 32, ICON_PALETTE[k]
        for f in range(4):
            yield "burst%d.gif" % f, 64, BURST_PALETTE[f]

    def test_layout(self):
        for name, size, pal in self.files():
            with self.subTest(name=name):
                g = Gif(read(name))
                self.assertEqual(g.signature, b"GIF89a")
                self.assertEqual((g.width, g.height), (size, size), "logical screen")
                self.assertTrue(g.has_gct, "global palette")
                self.assertEqual(g.gct_size, pal, "palette size per the table above")
                self.assertEqual(len(g.images), 1, "exactly one image")
                im = g.images[0]
                self.assertEqual((im["x"], im["y"], im["w"], im["h"]), (0, 0, size, size),
                                 "image fills the logical screen")
                self.assertFalse(im["lct"], "no local palette")
                self.assertFalse(im["interlaced"], "not interlaced")
                self.assertIsNotNone(g.gce, "graphic control extension")
                self.assertTrue(g.gce_before_image)
                self.assertEqual(g.blocks, ["gce", "image", "trailer"])
                self.assertTrue(g.gce["packed"] & 1, "transparency flag")
                self.assertLess(g.gce["transparent"], pal)
                self.assertEqual(g.trailing, b"", "nothing after the trailer")

    def test_decode_and_transparent_background(self):
        for name, size, pal in self.files():
            with self.subTest(name=name):
                g = Gif(read(name))
                px = g.pixels()
                self.assertTrue(all(v < pal for v in px))
                tr = g.gce["transparent"]
                corners = [px[0], px[size - 1], px[size * (size - 1)], px[size * size - 1]]
                self.assertEqual(corners, [tr] * 4, "the corners are transparent")
                self.assertGreater(px.count(tr), size * size // 20, "a transparent background")
                self.assertLess(px.count(tr), size * size, "not empty")
                # Pillow, a second decoder, agrees pixel for pixel
                pil, psize = pillow_indices(os.path.join(ASSETS, name))
                self.assertEqual(psize, (size, size))
                self.assertEqual(pil, px)


class IconPictures(unittest.TestCase):

    def test_26_is_25(self):
        self.assertEqual(read("icon26.gif"), read("icon25.gif"))

    def test_pairwise_different(self):
        seen = {}
        for k in range(26):
            g = Gif(read("icon%02d.gif" % k))
            px = g.pixels()
            rgba = tuple(None if v == g.gce["transparent"] else g.palette[v] for v in px)
            self.assertNotIn(rgba, seen, "icon %d looks like icon %s" % (k, seen.get(rgba)))
            seen[rgba] = k

    def test_clearly_different_pictures(self):
        # no two live icons, and none of them and the dead icon, share more
        # than 80 % of their pixels
        pics = []
        for k in range(26):
            g = Gif(read("icon%02d.gif" % k))
            tr = g.gce["transparent"]
            pics.append([None if v == tr else g.palette[v] for v in g.pixels()])
        for a in range(26):
            for b in range(a + 1, 26):
                same = sum(1 for p, q in zip(pics[a], pics[b]) if p == q and p is not None)
                opaque = max(sum(p is not None for p in pics[a]), 1)
                self.assertLess(same / opaque, 0.8, (a, b))

    def test_palette_exact_sizes_with_unused_allowed(self):
        for k in range(27):
            g = Gif(read("icon%02d.gif" % k))
            used = set(g.pixels())
            self.assertLessEqual(len(used), ICON_PALETTE[k])
            self.assertGreaterEqual(len(used), 3, "a real picture")


def opaque_points(name):
    g = Gif(read(name))
    px = g.pixels()
    tr = g.gce["transparent"]
    pts = [(i % 64, i // 64) for i, v in enumerate(px) if v != tr]
    return g, px, tr, pts


class BurstFrames(unittest.TestCase):

    def test_colours(self):
        for f in range(4):
            with self.subTest(frame=f):
                g, px, tr, pts = opaque_points("burst%d.gif" % f)
                used = {g.palette[v] for v in px if v != tr}
                self.assertLessEqual(used, BURST_COLOURS[f], "only the listed colours")
                # every listed colour except white is really used (white is
                # a few glints)
                self.assertGreaterEqual(len(used), len(BURST_COLOURS[f]) - 1)
                # the palette itself holds only listed colours
                self.assertLessEqual(set(g.palette), BURST_COLOURS[f])

    def extent(self, pts):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, \
            (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2

    def test_extents(self):
        _, _, _, p0 = opaque_points("burst0.gif")
        w, h, cx, cy = self.extent(p0)
        self.assertTrue(38 <= w <= 50 and 38 <= h <= 50, (w, h))
        self.assertTrue(abs(cx - 31.5) <= 3 and abs(cy - 31.5) <= 3, (cx, cy))
        self.assertGreater(len(p0), 900, "frame 0 is dense")
        _, _, _, p1 = opaque_points("burst1.gif")
        w, h, cx, cy = self.extent(p1)
        self.assertTrue(49 <= w <= 61 and 49 <= h <= 61, (w, h))
        self.assertFalse([p for p in p1 if math.hypot(p[0] - 31.5, p[1] - 31.5) < 9],
                         "frame 1 has an empty centre")
        for f in (2, 3):
            _, _, _, pf = opaque_points("burst%d.gif" % f)
            w, h, cx, cy = self.extent(pf)
            self.assertGreaterEqual(min(w, h), 61, "frame %d spans the whole frame" % f)
        _, _, _, p3 = opaque_points("burst3.gif")
        self.assertLess(len(p3), 64 * 64 * 0.05, "frame 3 is sparse")

    def test_scatter_grows(self):
        radii, counts = [], []
        for f in range(4):
            _, _, _, pts = opaque_points("burst%d.gif" % f)
            radii.append(sum(math.hypot(x - 31.5, y - 31.5) for x, y in pts) / len(pts))
            counts.append(len(pts))
        self.assertEqual(radii, sorted(radii), radii)
        self.assertEqual(counts[3], min(counts), "frame 3 is the sparsest")


# ------------------------------------------------------- ICO and CUR parsing

def parse_dir(data, kind):
    reserved, typ, count = struct.unpack_from("<HHH", data, 0)
    assert reserved == 0 and typ == kind, (reserved, typ)
    entries = []
    for i in range(count):
        w, h, colours, res, f4, f6, size, off = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append(dict(w=w or 256, h=h or 256, colours=colours, f4=f4, f6=f6,
                            size=size, off=off, data=data[off:off + size]))
        assert off + size <= len(data)
    return entries


def parse_dib(blob):
    """-> dict with width, height, bpp, palette, xor (index rows, top first),
    and (rows)."""
    assert blob[:8] != b"\x89PNG\r\n\x1a\n", "PNG inside"
    (hsize, w, h2, planes, bpp, comp, isize, _, _, used, _) = struct.unpack_from("<IiiHHIIiiII", blob, 0)
    assert hsize == 40 and comp == 0 and planes == 1
    h = h2 // 2
    ncol = used or (1 << bpp)
    pal = []
    p = 40
    for i in range(ncol):
        b, g, r, _ = blob[p:p + 4]
        pal.append((r, g, b))
        p += 4

    def rows(bits, off):
        stride = ((w * bits + 31) // 32) * 4
        out = []
        for y in range(h):
            line = blob[off + stride * y: off + stride * (y + 1)]
            row = []
            for x in range(w):
                bit = x * bits
                v = (line[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                row.append(v)
            out.append(row)
        return list(reversed(out)), off + stride * h

    xor, p2 = rows(bpp, p)
    andm, p3 = rows(1, p2)
    assert p3 == len(blob), "XOR image and AND mask fill the entry exactly (%d, %d)" % (p3, len(blob))
    return dict(w=w, h=h, h2=h2, bpp=bpp, palette=pal, xor=xor, andm=andm)


class ProgramIcon(unittest.TestCase):

    def test_three_images(self):
        e = parse_dir(read("deskhunt.ico"), 1)
        self.assertEqual([(x["w"], x["h"]) for x in e], [(32, 32), (16, 16), (48, 48)])
        self.assertEqual([x["f6"] for x in e], [4, 4, 8], "bit counts")
        self.assertEqual([x["colours"] for x in e], [16, 16, 0])
        for x in e:
            d = parse_dib(x["data"])
            self.assertEqual((d["w"], d["h"], d["h2"]), (x["w"], x["h"], 2 * x["h"]))
            self.assertEqual(d["bpp"], x["f6"])
            self.assertEqual(len(d["palette"]), 1 << d["bpp"])

    def test_masks_and_motifs(self):
        e = parse_dir(read("deskhunt.ico"), 1)
        i32, i16, i48 = (parse_dib(x["data"]) for x in e)
        # 32 and 48: transparent around the motifs; red sight present;
        # dark blue letters present
        for d in (i32, i48):
            flat = [v for r in d["andm"] for v in r]
            self.assertIn(1, flat)
            self.assertIn(0, flat)
            cols = {d["palette"][v] for r, m in zip(d["xor"], d["andm"]) for v, a in zip(r, m) if not a}
            self.assertIn((255, 0, 0), cols, "red sight")
            self.assertIn((0, 0, 128), cols, "dark blue letters")
            self.assertIn((0, 0, 0), cols, "black screw")
            self.assertIn((192, 192, 192), cols, "light grey tile")
            # transparent pixels have XOR 0 (so they show the background)
            for r, m in zip(d["xor"], d["andm"]):
                for v, a in zip(r, m):
                    if a:
                        self.assertEqual(d["palette"][v], (0, 0, 0))
        # 48: a ragged transparent hole inside an opaque frame
        self.assertTrue(all(v == 0 for v in i48["andm"][0]), "opaque frame top row")
        inner_holes = sum(i48["andm"][y][x] for y in range(6, 42) for x in range(6, 42))
        self.assertGreater(inner_holes, 40, "a hole inside the frame")
        # 16: an opaque square, light grey, black emblem, red centre
        self.assertTrue(all(v == 0 for r in i16["andm"] for v in r), "opaque square")
        cols16 = [i16["palette"][v] for r in i16["xor"] for v in r]
        self.assertEqual(i16["palette"][i16["xor"][0][0]], (192, 192, 192))
        self.assertIn((0, 0, 0), cols16)
        self.assertIn((255, 0, 0), [i16["palette"][i16["xor"][y][x]] for y in (6, 7, 8, 9) for x in (6, 7, 8, 9)])

    def test_pillow_reads_it(self):
        from PIL import Image
        with Image.open(os.path.join(ASSETS, "deskhunt.ico")) as im:
            self.assertEqual(sorted(im.info["sizes"]), [(16, 16), (32, 32), (48, 48)])


def cursor_pixels(d):
    """-> rows of 'K' black, 'W' white, '.' transparent, 'X' inverting,
    '?' other colour."""
    out = []
    for r, m in zip(d["xor"], d["andm"]):
        row = []
        for v, a in zip(r, m):
            c = d["palette"][v]
            if a:
                row.append("X" if c == (255, 255, 255) else ("." if c == (0, 0, 0) else "?"))
            else:
                row.append("K" if c == (0, 0, 0) else ("W" if c == (255, 255, 255) else "?"))
        out.append("".join(row))
    return out


class Sights(unittest.TestCase):

    def test_large(self):
        e = parse_dir(read("sight_large.cur"), 2)
        self.assertEqual(len(e), 2)
        mono, sixteen = e
        self.assertEqual((mono["w"], mono["h"], mono["f4"], mono["f6"]), (32, 32, 0, 0))
        self.assertEqual((sixteen["w"], sixteen["h"], sixteen["f4"], sixteen["f6"]), (32, 32, 16, 15))
        dm, d16 = parse_dib(mono["data"]), parse_dib(sixteen["data"])
        self.assertEqual(dm["bpp"], 1)
        self.assertEqual(d16["bpp"], 4)
        self.assertEqual(mono["colours"], 2)
        self.assertEqual(sixteen["colours"], 16)
        for d, name in ((dm, "mono"), (d16, "16")):
            px = cursor_pixels(d)
            flat = "".join(px)
            self.assertNotIn("?", flat, "only black and white")
            self.assertEqual(px[0][0], ".")
            # the cross centred at (16, 15): inverting (a few white in the 16-colour image)
            arm = [px[15][16 + k] for k in range(-4, 5)] + [px[15 + k][16] for k in range(-4, 5)]
            self.assertGreaterEqual(arm.count("X"), 12 if name == "16" else 18, (name, arm))
            self.assertTrue(all(a in "XW" for a in arm))
            self.assertEqual(px[15][16 + 7], ".", "thin cross, transparent beyond its arms")
            # the ring: black with white just inside, about 29 wide and 26 high
            row = px[10]
            self.assertIn("KW", row)
            self.assertIn("WK", row)
            xs = [x for y in range(32) for x in range(32) if px[y][x] == "W" and 12 <= y <= 18]
            ys = [y for y in range(32) for x in range(32) if px[y][x] in "KW" and 12 <= x <= 20
                  and px[y][x] == "W"]
            self.assertTrue(25 <= max(xs) - min(xs) + 3 <= 31, xs)
            self.assertTrue(22 <= max(ys) - min(ys) + 3 <= 28, ys)
            # four black bars across the ring
            self.assertEqual(px[0][16], "K")
            self.assertEqual(px[15][0], "K")
            self.assertEqual(px[15][31], "K")
            self.assertEqual(px[30][16], "K")
            self.assertGreater(flat.count("."), 32 * 32 * 0.6, "everything else transparent")
        self.assertIn("W", "".join(cursor_pixels(d16))[15 * 32:16 * 32])

    def test_small(self):
        e = parse_dir(read("sight_small.cur"), 2)
        self.assertEqual(len(e), 1)
        s = e[0]
        self.assertEqual((s["w"], s["h"], s["f4"], s["f6"]), (32, 32, 16, 16))
        d = parse_dib(s["data"])
        self.assertEqual(d["bpp"], 1)
        px = cursor_pixels(d)
        for x, y in ((16, 16), (15, 16), (17, 16), (16, 15), (16, 17)):
            self.assertEqual(px[y][x], "X", (x, y))
        # ring ~15 x 13, black outside, white inside
        self.assertEqual(px[16][9:11], "KW")
        self.assertEqual(px[16][22:24], "WK")
        self.assertIn("KW", "".join(px[y][16] for y in range(8, 13)))
        # spikes reaching about 13 px from the centre, 1 px at the tip
        self.assertEqual(px[3][16], "K")
        self.assertEqual(px[29][16], "K")
        self.assertEqual(px[16][3], "K")
        self.assertEqual(px[16][29], "K")
        self.assertEqual(px[4][15] + px[4][17], "..", "tapering to 1 pixel")
        self.assertEqual(px[9][15:18], "KKK", "3 pixels thick at the ring")
        self.assertEqual("".join(px).count("?"), 0)
        self.assertEqual(px[0][0], ".")


# ------------------------------------------------------------------ sound

class Sound(unittest.TestCase):

    def test_wav(self):
        with open(os.path.join(REPO, "Glass3.wav"), "rb") as f:
            data = f.read()
        self.assertEqual(data[0:4], b"RIFF")
        self.assertEqual(struct.unpack_from("<I", data, 4)[0], len(data) - 8)
        self.assertEqual(data[8:12], b"WAVE")
        p = 12
        fmt = None
        samples = None
        while p < len(data):
            cid = data[p:p + 4]
            n = struct.unpack_from("<I", data, p + 4)[0]
            body = data[p + 8:p + 8 + n]
            if cid == b"fmt ":
                fmt = struct.unpack_from("<HHIIHH", body, 0)
            elif cid == b"data":
                samples = struct.unpack("<%dh" % (n // 2), body)
            p += 8 + n + (n & 1)
        self.assertIsNotNone(fmt)
        tag, channels, rate, byte_rate, align, bits = fmt
        self.assertEqual(tag, 1, "PCM")
        self.assertIn(channels, (1, 2))
        self.assertEqual(rate, 44100)
        self.assertEqual(bits, 16)
        self.assertEqual(align, 2 * channels)
        self.assertEqual(byte_rate, rate * align)
        dur = len(samples) / channels / rate
        self.assertTrue(0.3 <= dur <= 1.0, dur)
        peak = max(abs(s) for s in samples)
        self.assertLess(peak, 32767 * 0.98, "no clipping")
        self.assertGreater(peak, 32767 * 0.25, "not too quiet")
        rms = math.sqrt(sum(s * s for s in samples) / len(samples))
        self.assertGreater(rms, 300, "not silent")
        # a clink: loud at the start, decaying towards the end
        n = len(samples)
        first = max(abs(s) for s in samples[:n // 10])
        last = max(abs(s) for s in samples[-n // 10:])
        self.assertGreater(first, 10 * last)
        # bright: far more zero crossings than a low tone (> 2 kHz on average)
        zc = sum(1 for a, b in zip(samples[:n // 3], samples[1:n // 3]) if (a < 0) != (b < 0))
        self.assertGreater(zc / (n // 3 / rate) / 2, 2000)


# ----------------------------------------------------------- regeneration

class Regenerate(unittest.TestCase):

    # The files the program embeds, as the build lists them (colon
    # separated in DESKHUNT_ASSETS, which ctest sets), and the sound beside
    # it: the generator must write exactly these.
    FILES = [f for f in os.environ.get("DESKHUNT_ASSETS", "").split(":") if f] + ["Glass3.wav"]

    def test_committed_files_equal_generator_output(self):
        with tempfile.TemporaryDirectory() as tmp:
            # The generator must not lean on an imaging library: with a
            # PIL that refuses to load first on its path, it still writes
            # every file.
            shadow = os.path.join(tmp, "shadow", "PIL")
            os.makedirs(shadow)
            with open(os.path.join(shadow, "__init__.py"), "w") as f:
                f.write("raise ImportError('the generator must not use PIL')\n")
            env = dict(os.environ, PYTHONPATH=os.path.dirname(shadow))
            out = os.path.join(tmp, "out")
            subprocess.run([sys.executable, os.path.join(REPO, "tools", "make_assets.py"),
                            "--out", out], check=True, env=env)
            for rel in self.FILES:
                with self.subTest(file=rel):
                    with open(os.path.join(REPO, rel), "rb") as f:
                        committed = f.read()
                    with open(os.path.join(out, rel), "rb") as f:
                        fresh = f.read()
                    self.assertEqual(committed, fresh, "%s differs from the generator's output" % rel)
            # the picture sheet: compared by its pixels (PNG compression may
            # vary with the zlib version)
            a = png_rgb(os.path.join(REPO, "docs", "pictures.png"))
            b = png_rgb(os.path.join(out, "docs", "pictures.png"))
            self.assertEqual(a[:2], b[:2], "sheet size")
            self.assertEqual(a, b, "docs/pictures.png is out of date")
            names = sorted(os.path.relpath(os.path.join(dp, f), out)
                           for dp, _, fs in os.walk(out) for f in fs)
            self.assertEqual(names, sorted(self.FILES + ["docs/pictures.png"]))


def png_rgb(path):
    """-> (width, height, bytes of RGB rows) of an 8-bit RGB PNG, decoded
    here from the format description (all five row filters)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    p = 8
    idat = bytearray()
    ihdr = None
    while p < len(data):
        n, kind = struct.unpack_from(">I4s", data, p)
        body = data[p + 8:p + 8 + n]
        crc = struct.unpack_from(">I", data, p + 8 + n)[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "CRC of %r" % kind
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        p += 12 + n
    w, h, depth, ctype, _, _, interlace = ihdr
    assert (depth, ctype, interlace) == (8, 2, 0), ihdr
    raw = zlib.decompress(bytes(idat))
    stride = 3 * w
    assert len(raw) == h * (stride + 1)
    out = bytearray()
    prev = bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if ft else 0):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if ft == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ft == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 0xFF
            else:
                raise AssertionError("filter %d" % ft)
        out += line
        prev = line
    return w, h, bytes(out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
