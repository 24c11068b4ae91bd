"""What the test scripts see of a screen, in one place: the X server's picture
as rows of R, G, B (python-xlib), its windows, focus and pointer, pictures
read from files, and the places where a picture shows in a screenshot.

Every picture here is a numpy array of H x W x 3 uint8 in the order R, G, B,
whether it came from the X server or from a file. A script in tests/*/
imports it with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import screen

Needs Debian's python3-numpy, python3-pil and python3-xlib (run the scripts
with /usr/bin/python3).
"""
import numpy as np
from PIL import Image
from Xlib import X, Xatom, display
from Xlib.error import XError
from Xlib.ext import xfixes  # noqa: F401  (registers the extension's requests)

# How long a check waits for what must come before it can look (a helper
# program starting, a window showing, the focus arriving): on a loaded
# two-core machine a program can take 30 s to show its first window. What a
# check measures keeps its own bound. tests/support/lib.sh has the same.
PRECONDITION_WAIT = 60


def rgb(path):
    """A picture file as H x W x 3 R, G, B."""
    return np.asarray(Image.open(path).convert("RGB"))


def packed(pixels):
    """R, G, B pixels as one 0xRRGGBB number each, for comparing whole pixels."""
    return (pixels[..., 0].astype(np.uint32) << 16) | (pixels[..., 1].astype(np.uint32) << 8) | pixels[..., 2]


def unchanged(before, after, area=None):
    """The share of pixels (of AREA, (x, y, w, h), if given) that are the
    same in both pictures; 0 when their sizes differ."""
    if before.shape != after.shape:
        return 0.0
    if area:
        x, y, w, h = area
        before, after = before[y:y + h, x:x + w], after[y:y + h, x:x + w]
    return float(np.all(before == after, axis=-1).mean())


class Picture:
    """A picture with transparent pixels, found in a screenshot wherever
    every one of its opaque pixels shows with its exact colour."""

    # Opaque pixels tried as the anchor at most, and how few places of its
    # colour make one good enough.
    ANCHORS = 24
    RARE = 256
    # Candidates checked at once: bounds the memory a busy anchor colour takes.
    CHUNK = 4096

    def __init__(self, rgba):
        rgba = np.asarray(rgba)
        self.h, self.w = rgba.shape[:2]
        self.ys, self.xs = np.nonzero(rgba[..., 3] == 255)
        self.colours = packed(rgba[self.ys, self.xs, :3])

    @classmethod
    def from_file(cls, path):
        return cls(np.asarray(Image.open(path).convert("RGBA")))

    def places(self, shot):
        """The top-left corners (left, top) where the picture shows in SHOT
        (R, G, B, or already packed)."""
        if len(self.colours) == 0:
            return []
        shot = packed(shot) if shot.ndim == 3 else shot
        height, width = shot.shape
        # The anchor: of a few opaque pixels, the first whose colour the shot
        # shows rarely, else the rarest, so that few places are left to check
        # in full.
        best = None
        step = max(1, len(self.colours) // self.ANCHORS)
        for i in [len(self.colours) // 2, *range(0, len(self.colours), step)]:
            hits = np.nonzero(shot == self.colours[i])
            if best is None or len(hits[0]) < len(best[1][0]):
                best = (i, hits)
            if len(hits[0]) <= self.RARE:
                break
        anchor, (hy, hx) = best
        top, left = hy - self.ys[anchor], hx - self.xs[anchor]
        fits = (top >= 0) & (left >= 0) & (top + self.h <= height) & (left + self.w <= width)
        top, left = top[fits], left[fits]
        found = []
        for at in range(0, len(top), self.CHUNK):
            t, l = top[at:at + self.CHUNK], left[at:at + self.CHUNK]
            seen = shot[t[:, None] + self.ys[None, :], l[:, None] + self.xs[None, :]]
            whole = np.all(seen == self.colours[None, :], axis=1)
            found += [(int(x), int(y)) for x, y in zip(l[whole], t[whole])]
        return found


def most_places(picture_path, shot_paths):
    """The most places in any one of the screenshots where the picture shows."""
    picture = Picture.from_file(picture_path)
    return max((len(picture.places(rgb(path))) for path in shot_paths), default=0)


class Screen:
    """The X server of DISPLAY, as a user sees it."""

    def __init__(self):
        self.d = display.Display()
        screen = self.d.screen()
        self.root = screen.root
        geometry = self.root.get_geometry()
        self.width, self.height = geometry.width, geometry.height
        self._channels = self._channel_offsets(screen)
        self._xfixes_ready = False

    def _channel_offsets(self, screen):
        """Where R, G and B lie in each pixel's four bytes of a ZPixmap image,
        from the root visual's masks and the server's byte order."""
        formats = {f.depth: f.bits_per_pixel for f in self.d.display.info.pixmap_formats}
        if formats.get(screen.root_depth) != 32:
            raise RuntimeError(f"screen: depth {screen.root_depth} is not stored in 32-bit pixels")
        visual = next(v for depth in screen.allowed_depths for v in depth.visuals
                      if v.visual_id == screen.root_visual)
        offsets = []
        for mask in (visual.red_mask, visual.green_mask, visual.blue_mask):
            byte = (mask & -mask).bit_length() // 8  # the lowest set bit's byte
            offsets.append(byte if self.d.display.info.image_byte_order == X.LSBFirst else 3 - byte)
        return offsets

    def grab(self):
        """The whole screen as H x W x 3 R, G, B."""
        image = self.root.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF)
        return self._rgb(image, self.width, self.height)

    def _rgb(self, image, w, h):
        pixels = np.frombuffer(image.data, dtype=np.uint8).reshape(h, w, 4)
        return pixels[:, :, self._channels].copy()

    def window(self, id):
        """The window of the id (a number, or its text as xdotool prints it)."""
        return self.d.create_resource_object("window", int(id))

    def window_pixels(self, window, area):
        """What WINDOW itself holds in AREA (x, y, w, h, in its own
        coordinates) as H x W x 3 R, G, B, whether or not a compositor has
        put it on the screen yet; None if the window is gone or cannot say."""
        x, y, w, h = area
        if w <= 0 or h <= 0:
            return None
        try:
            image = window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        except XError:
            return None
        if len(image.data) != w * h * 4:
            return None
        return self._rgb(image, w, h)

    def cursor(self):
        """(width, height, xhot, yhot, pixels) of the pointer showing now."""
        if not self._xfixes_ready:
            self.d.xfixes_query_version()  # XFixes answers nothing before this
            self._xfixes_ready = True
        reply = self.d.xfixes_get_cursor_image(self.root)
        return (reply.width, reply.height, reply.xhot, reply.yhot, tuple(reply.cursor_image))

    def atoms(self, window, name):
        """The names in the window's ATOM list property NAME (none if unset)."""
        try:
            prop = window.get_full_property(self.d.intern_atom(name), Xatom.ATOM)
        except XError:
            return []
        return [self.d.get_atom_name(a) for a in prop.value] if prop else []

    def window_named(self, name, viewable_only=False, parent=None):
        """The first window below PARENT (the root) whose WM_NAME is NAME: a
        child of the root, or deeper where a window manager has framed it."""
        parent = parent or self.root
        try:
            children = parent.query_tree().children
        except XError:
            return None
        for child in children:
            try:  # each window may go away while we look
                if viewable_only and not self.viewable(child):
                    continue
                if child.get_wm_name() == name:
                    return child
            except XError:
                continue
            found = self.window_named(name, viewable_only, child)
            if found is not None:
                return found
        return None

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except XError:
            return False

    def rect(self, window):
        """(x, y, width, height) of the window on the screen."""
        g = window.get_geometry()
        at = window.translate_coords(self.root, 0, 0)
        return (-at.x, -at.y, g.width, g.height)

    def top_level(self, window):
        """The child of the root that holds WINDOW (its frame, if any)."""
        while True:
            parent = window.query_tree().parent
            if parent.id == self.root.id:
                return window
            window = parent

    def focused_in(self, window):
        """Whether the keyboard focus is on WINDOW or inside it."""
        focus = self.d.get_input_focus().focus
        # None and PointerRoot come as numbers, windows as objects.
        while hasattr(focus, "id") and focus.id != self.root.id:
            if focus.id == window.id:
                return True
            try:
                focus = focus.query_tree().parent
            except XError:
                return False
        return False
