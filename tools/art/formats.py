"""Byte-level writers for the asset file formats.

Everything here is written by hand from the format descriptions, so the
layout of every file is under our control (Pillow pads palettes to 256
entries and picks its own options, which the store's format does not allow):

  gif89a(...)   one-image GIF89a with a global palette of a chosen size,
                a graphic control extension marking one transparent entry,
                no local palette, not interlaced.
  ico(...)      Windows icon file with classic palettised BMP images and
                AND masks (no PNG inside).
  cur(...)      Windows cursor file, same image layout, with hot spots.
  wav(...)      RIFF/WAVE, 16-bit PCM.
"""

import struct


# --------------------------------------------------------------------- GIF

def lzw_encode(indices, min_code_size):
    """GIF variable-width LZW. Returns the packed byte string (no sub-blocks).

    Starts with a clear code, grows the code width as the decoder will,
    and emits a clear code and starts afresh when the table is full.
    """
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    bitbuf = 0
    nbits = 0

    def emit(code, width):
        nonlocal bitbuf, nbits
        bitbuf |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bitbuf & 0xFF)
            bitbuf >>= 8
            nbits -= 8

    def fresh_table():
        return {(i,): i for i in range(clear)}

    table = fresh_table()
    next_code = eoi + 1
    width = min_code_size + 1
    emit(clear, width)
    if not indices:
        emit(eoi, width)
    else:
        w = (indices[0],)
        for c in indices[1:]:
            wc = w + (c,)
            if wc in table:
                w = wc
                continue
            emit(table[w], width)
            if next_code < 4096:
                table[wc] = next_code
                next_code += 1
                # The decoder adds its entry one code later than we do, so
                # it widens after reading the code that follows this one.
                if next_code > (1 << width) and width < 12:
                    width += 1
            else:
                emit(clear, width)
                table = fresh_table()
                next_code = eoi + 1
                width = min_code_size + 1
            w = (c,)
        emit(table[w], width)
        emit(eoi, width)
    if nbits:
        out.append(bitbuf & 0xFF)
    return bytes(out)


def gif89a(width, height, palette, pixels, transparent):
    """palette: list of (r, g, b), length a power of two from 2 to 256.
    pixels: list of palette indices, row by row, top row first."""
    n = len(palette)
    assert n in (2, 4, 8, 16, 32, 64, 128, 256), n
    assert len(pixels) == width * height
    assert all(0 <= p < n for p in pixels)
    assert 0 <= transparent < n
    size_field = n.bit_length() - 2          # 2 ** (size_field + 1) == n
    b = bytearray(b"GIF89a")
    # Logical screen descriptor: global table present, 8 bits of colour
    # resolution, not sorted; background colour = the transparent entry.
    b += struct.pack("<HHBBB", width, height,
                     0x80 | (7 << 4) | size_field, transparent, 0)
    for r, g, bl in palette:
        b += bytes((r, g, bl))
    # Graphic control extension: disposal 1 (leave in place), no user
    # input, transparency flag set; delay 0.
    b += bytes((0x21, 0xF9, 4, (1 << 2) | 1, 0, 0, transparent, 0))
    # Image descriptor: the whole screen, no local table, not interlaced.
    b += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_code = max(2, (n - 1).bit_length())
    b.append(min_code)
    data = lzw_encode(pixels, min_code)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        b.append(len(chunk))
        b += chunk
    b.append(0)                                # block terminator
    b.append(0x3B)                             # trailer
    return bytes(b)


# ------------------------------------------------------------ ICO and CUR

def _row_bytes(bits_per_row):
    return ((bits_per_row + 31) // 32) * 4


def _pack_rows(rows, bpp):
    """rows: list of lists of ints (top row first); returns bottom-up,
    4-byte padded packed rows."""
    out = bytearray()
    for row in reversed(rows):
        acc = 0
        nb = 0
        line = bytearray()
        for v in row:
            acc = (acc << bpp) | v
            nb += bpp
            if nb == 8:
                line.append(acc)
                acc = 0
                nb = 0
        if nb:
            line.append(acc << (8 - nb))
        line += b"\0" * (_row_bytes(len(row) * bpp) - len(line))
        out += line
    return bytes(out)


def dib(width, height, bpp, palette, xor_rows, and_rows):
    """A classic icon/cursor image: BITMAPINFOHEADER (height doubled),
    palette as RGBQUADs, XOR bitmap, AND mask."""
    ncol = 1 << bpp
    assert len(palette) == ncol
    xor = _pack_rows(xor_rows, bpp)
    andm = _pack_rows(and_rows, 1)
    hdr = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0,
                      len(xor) + len(andm), 0, 0, ncol, 0)
    pal = b"".join(bytes((bl, g, r, 0)) for r, g, bl in palette)
    return hdr + pal + xor + andm


def _directory(kind, entries):
    """entries: list of (width, height, bpp, field4, field6, data), where
    field4/field6 are planes/bitcount for icons, hot spot x/y for cursors."""
    b = bytearray(struct.pack("<HHH", 0, kind, len(entries)))
    offset = 6 + 16 * len(entries)
    for w, h, bpp, f4, f6, data in entries:
        colours = (1 << bpp) if bpp < 8 else 0
        b += struct.pack("<BBBBHHII", w & 0xFF, h & 0xFF, colours, 0,
                         f4, f6, len(data), offset)
        offset += len(data)
    for e in entries:
        b += e[5]
    return bytes(b)


def ico(images):
    """images: list of (width, height, bpp, dib_bytes)."""
    return _directory(1, [(w, h, bpp, 1, bpp, d) for w, h, bpp, d in images])


def cur(images):
    """images: list of (width, height, bpp, hot_x, hot_y, dib_bytes)."""
    return _directory(2, list(images))


# --------------------------------------------------------------------- WAV

def wav(samples, rate=44100, channels=1):
    """samples: list of ints in -32768..32767 (interleaved if stereo)."""
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2,
                      channels * 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt \
        + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body
