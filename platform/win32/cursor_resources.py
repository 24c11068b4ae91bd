#!/usr/bin/env python3
"""Turns cursor files into the resources Windows loads a cursor from, with a
group directory that tells the images apart.

  cursor_resources.py OUT.rc NAME=ID:FILE.cur ...

For each cursor it writes, beside OUT.rc, one RT_CURSOR blob per image (the
hot spot, then the image's bitmap as the file holds it) and one
RT_GROUP_CURSOR blob listing them with their real bit depths; OUT.rc names
those blobs. The resource compiler's own CURSOR statement writes every
image as one bit per pixel, so the loader cannot tell a colour image from a
monochrome one and takes the first.
"""

import os
import struct
import sys

RT_CURSOR = 1
RT_GROUP_CURSOR = 12


def images(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 2 or count == 0:
        raise ValueError("not a cursor file")
    for i in range(count):
        width, height, _colours, _, hot_x, hot_y, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        bitmap = data[offset:offset + size]
        if len(bitmap) != size or size < 40:
            raise ValueError("cursor image %d lies outside the file" % i)
        planes, bits = struct.unpack_from("<HH", bitmap, 12)
        yield (width or 256, height or 256, planes, bits, hot_x, hot_y, bitmap)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    folder = os.path.dirname(os.path.abspath(out))
    lines = ["// Written by cursor_resources.py; do not edit."]
    next_image = 1
    for cursor in argv[2:]:
        name, rest = cursor.split("=", 1)
        group_id, path = rest.split(":", 1)
        with open(path, "rb") as f:
            found = list(images(f.read()))
        directory = struct.pack("<HHH", 0, 2, len(found))
        for (width, height, planes, bits, hot_x, hot_y, bitmap) in found:
            blob = struct.pack("<HH", hot_x, hot_y) + bitmap
            blob_path = os.path.join(folder, "%s_%d.bin" % (name, next_image))
            with open(blob_path, "wb") as f:
                f.write(blob)
            lines.append('%d %d "%s"' % (next_image, RT_CURSOR, blob_path))
            # The loader's directory entry: height counts both masks.
            directory += struct.pack("<HHHHIH", width, 2 * height, planes, bits, len(blob),
                                     next_image)
            next_image += 1
        group_path = os.path.join(folder, "%s_group.bin" % name)
        with open(group_path, "wb") as f:
            f.write(directory)
        lines.append('%s %d "%s"' % (group_id, RT_GROUP_CURSOR, group_path))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
