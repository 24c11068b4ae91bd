#!/usr/bin/python3
"""Publishes a pixmap in the root window's _XROOTPMAP_ID and ESETROOT_PMAP_ID
properties on DISPLAY, as wallpaper setters do, in one of the ways a grab of
the screen can miss it, then exits:

  root_pixmap.py unpainted   a picture of coloured blocks, made the root
                             window's background and kept after exit, but
                             the root is not cleared: the screen still shows
                             its old black until something exposes it
  root_pixmap.py freed       the same picture, published and then freed: the
                             properties name a pixmap that is gone
  root_pixmap.py bitmap      a pixmap of depth 1, published and kept

Needs Debian's python3-xlib.
"""
import sys

from Xlib import X, Xatom, display

BLOCK = 16


def Blocks(d, root, screen):
    """A screen-sized pixmap of 16 px blocks, each of its own colour."""
    w, h = screen.width_in_pixels, screen.height_in_pixels
    pixmap = root.create_pixmap(w, h, screen.root_depth)
    gc = pixmap.create_gc()
    for y in range(0, h, BLOCK):
        for x in range(0, w, BLOCK):
            gc.change(foreground=((x * 7) % 256) << 16 | ((y * 5) % 256) << 8 | ((x + y) * 3) % 256)
            pixmap.fill_rectangle(gc, x, y, BLOCK, BLOCK)
    gc.free()
    return pixmap


def Publish(d, root, pixmap):
    for name in ("_XROOTPMAP_ID", "ESETROOT_PMAP_ID"):
        root.change_property(d.intern_atom(name), Xatom.PIXMAP, 32, [pixmap.id])


def main():
    mode = sys.argv[1]
    d = display.Display()
    screen = d.screen()
    root = screen.root
    if mode == "unpainted":
        pixmap = Blocks(d, root, screen)
        Publish(d, root, pixmap)
        root.change_attributes(background_pixmap=pixmap)
        d.set_close_down_mode(X.RetainPermanent)
    elif mode == "freed":
        pixmap = Blocks(d, root, screen)
        Publish(d, root, pixmap)
        pixmap.free()
    elif mode == "bitmap":
        pixmap = root.create_pixmap(64, 64, 1)
        gc = pixmap.create_gc(foreground=1)
        pixmap.fill_rectangle(gc, 0, 0, 32, 32)
        Publish(d, root, pixmap)
        d.set_close_down_mode(X.RetainPermanent)
    else:
        sys.exit(f"root_pixmap.py: unknown mode {mode}")
    d.sync()
    d.close()


if __name__ == "__main__":
    main()
