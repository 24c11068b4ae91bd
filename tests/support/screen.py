"""What the test scripts see of a screen, in one place: the X server's picture
as rows of R, G, B (python-xlib), its windows, focus and pointer, pictures
read from files, the places where a picture shows in a screenshot, and the
text a crop of one reads as.

Every picture here is a numpy array of H x W x 3 uint8 in the order R, G, B,
whether it came from the X server or from a file. A script in tests/*/
imports it with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import screen

Needs Debian's python3-numpy, python3-pil and python3-xlib (run the scripts
with /usr/bin/python3), and for the text tesseract with its Russian data.
"""
import io
import os
import subprocess
from concurrent.futures import ThreadPoolExecutor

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


# -- text -------------------------------------------------------------------

# How far (R + G + B) a pixel's colour lies from the background's to be ink.
INK = 120

# Letters that print alike: a Latin and a Cyrillic one, or a capital and its
# small letter where the two differ in size alone. Which of a group OCR
# reads depends on the face more than on the text (in a face it knows less
# well "Escape" comes out in Cyrillic look-alikes, and "он" as "OH"), so a
# text is compared with every letter of a group as its first.
LOOK_ALIKE = ("aа", "AА", "BВв", "cCсС", "eе", "EЕ", "HНн", "iі", "IІ", "jј", "JЈ", "KКк",
              "MМм", "oOоО", "pр", "PР", "sSѕЅ", "TТт", "vV", "wW", "xXхХ", "yу", "YУ", "zZ")
_AS_FIRST = str.maketrans({letter: group[0] for group in LOOK_ALIKE for letter in group[1:]})


def look_alike(text):
    """TEXT with each letter of LOOK_ALIKE as the first of its group."""
    return text.translate(_AS_FIRST)


def ink(rgb):
    """The ink of a crop: (its bounding box (left, top, right, bottom),
    exclusive, or None if there is none; a mask of it), the pixels that
    differ clearly from the crop's most common colour."""
    darkness = _darkness(rgb)
    mask = darkness > INK
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None, mask
    return (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1), mask


def _darkness(rgb):
    """Each pixel's distance (R + G + B) from the crop's most common colour."""
    colours, counts = np.unique(rgb.reshape(-1, 3), axis=0, return_counts=True)
    background = colours[counts.argmax()].astype(int)
    return np.abs(rgb.astype(int) - background).sum(axis=2)


# The models each picture is read with: the Russian leading (for the
# Cyrillic words), and the English alone, which reads a Latin word in a face
# where the first makes Cyrillic of it ("Escape" as "Езсаре": no look-alike
# covers its "з").
TEXT_MODELS = ("rus+eng", "eng")


def text_readings(rgb):
    """What tesseract reads in RGB, a crop of one line of text on a plain
    background, inside the text's frame: each reading of the ink, as a hard
    mask and as shades of grey, with each of TEXT_MODELS."""
    darkness = _darkness(rgb)
    hard = np.where(darkness > INK, 0, 255)
    shaded = 255 - darkness * 255 // max(1, int(darkness.max()))
    pictures = []
    for grey, resample in ((hard, Image.NEAREST), (shaded, Image.LANCZOS)):
        picture = Image.fromarray(grey.astype(np.uint8))
        picture = picture.resize((picture.width * 4, picture.height * 4), resample)
        # tesseract reads nothing where the text touches the picture's edge.
        framed = Image.new("L", (picture.width + 40, picture.height + 40), 255)
        framed.paste(picture, (20, 20))
        data = io.BytesIO()
        framed.save(data, "PNG")
        pictures.append(data.getvalue())
    # All readings at once, each tesseract on one thread.
    env = dict(os.environ, OMP_THREAD_LIMIT="1")

    def read(picture, models):
        result = subprocess.run(["tesseract", "-", "-", "-l", models, "--psm", "7"],
                                input=picture, capture_output=True, env=env)
        if result.returncode != 0:
            raise RuntimeError(f"tesseract -l {models}: "
                               + result.stderr.decode("utf-8", errors="replace").strip())
        return result.stdout.decode("utf-8", errors="replace").strip()

    jobs = [(picture, models) for picture in pictures for models in TEXT_MODELS]
    with ThreadPoolExecutor(len(jobs)) as pool:
        return list(pool.map(lambda job: read(*job), jobs))


def reads_as(expected, readings):
    """Whether READINGS (of text_readings) show the text EXPECTED: word by
    word, each word as one of the readings with as many words has it in
    that place, letters of LOOK_ALIKE as one. A missing, extra or wrong
    word, or a wrong letter that is no look-alike, fails."""
    words = look_alike(expected).split()
    whole = [look_alike(reading).split() for reading in readings]
    whole = [reading for reading in whole if len(reading) == len(words)]
    if not words or not whole:
        return False
    return all(any(reading[at] == word for reading in whole) for at, word in enumerate(words))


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
