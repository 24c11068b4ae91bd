#!/usr/bin/python3
"""What screen.py makes of the text in a crop: the playfield's captions as
the faces of this machine draw them read as themselves, and a wrong, short or
missing text does not. Needs tesseract with its Russian data and fontconfig's
fc-match, as the Windows stage does."""
import os
import subprocess
import sys
import unittest

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402

BUTTON = "Escape - Выход"
LABEL = "Наведи прицел на значок, и он погибнет!"

# Faces a desktop may give a program that asks for a Windows one; fc-match
# answers each with the nearest face this machine has.
FAMILIES = ("DejaVu Sans", "Noto Sans", "Nimbus Sans", "Liberation Sans", "Noto Serif")


def faces(style):
    found = []
    for family in FAMILIES:
        path = subprocess.run(["fc-match", "-f", "%{file}", f"{family}:{style}"],
                              capture_output=True, text=True).stdout
        if path and path not in found and path.endswith((".ttf", ".otf")):
            found.append(path)
    return found


def caption(text, face, pixels, ink, paper):
    """TEXT in one line as a control shows it: PIXELS high, in INK on PAPER,
    with a little room around it."""
    font = ImageFont.truetype(face, pixels)
    picture = Image.new("RGB", (int(font.getlength(text)) + 16, pixels * 2), paper)
    ImageDraw.Draw(picture).text((8, pixels // 3), text, font=font, fill=ink)
    return np.asarray(picture)


# The button's caption: black on the button's face, in a regular weight;
# the label's: green on black, bold. At 120 and 144 dpi.
BUTTON_LOOK = ((0, 0, 0), (240, 240, 240), "regular", (13, 16))
LABEL_LOOK = ((0, 200, 0), (0, 0, 0), "bold", (16, 20))


def shown(text, look):
    """(a name, the crop) for TEXT in every face and size of LOOK."""
    ink, paper, style, sizes = look
    for face in faces(style):
        for pixels in sizes:
            yield f"{os.path.basename(face)} at {pixels} px", caption(text, face, pixels, ink, paper)


class Readings(unittest.TestCase):
    def test_the_captions_read_as_themselves_in_each_face(self):
        for expected, look in ((BUTTON, BUTTON_LOOK), (LABEL, LABEL_LOOK)):
            for name, crop in shown(expected, look):
                with self.subTest(expected, face=name):
                    readings = screen.text_readings(crop)
                    self.assertTrue(screen.reads_as(expected, readings), readings)

    def test_a_wrong_or_missing_text_fails(self):
        cases = (
            (BUTTON, "Escape - Вход", BUTTON_LOOK),     # a letter left out
            (BUTTON, "Escape - Exit", BUTTON_LOOK),     # another word
            (BUTTON, "Escape", BUTTON_LOOK),            # cut short
            (LABEL, "Наведи прицел на значок!", LABEL_LOOK),
            (LABEL, "Наведи прицел на значок, и он погибнет?", LABEL_LOOK),
        )
        for expected, drawn, look in cases:
            for name, crop in shown(drawn, look):
                with self.subTest(drawn, face=name):
                    readings = screen.text_readings(crop)
                    self.assertFalse(screen.reads_as(expected, readings), readings)

    def test_a_blank_control_reads_as_nothing(self):
        for paper in ((240, 240, 240), (0, 0, 0)):
            with self.subTest(paper=paper):
                blank = np.full((26, 140, 3), paper, dtype=np.uint8)
                self.assertFalse(screen.reads_as(BUTTON, screen.text_readings(blank)))


class Comparing(unittest.TestCase):
    def test_readings(self):
        cases = (
            # Look-alikes of the other script, either way, and capitals that
            # differ in size alone.
            (BUTTON, ["Еsсаре - Выход"], True),
            (BUTTON, ["Escape - Bыxoд"], True),
            (LABEL, ["Наведи прицел Ha значок, и OH погибнет!"], True),
            # Each word from a reading that has them all: the Russian reading
            # for the Cyrillic word, the English one for the Latin.
            (BUTTON, ["Езсаре - Выход", "Escape - Bbixog"], True),
            # "з" is no look-alike of "s", nor "b" of "ы".
            (BUTTON, ["Езсаре - Выход"], False),
            (BUTTON, ["Escape - Bbixog"], False),
            # A reading with another number of words counts for none.
            (BUTTON, ["Escape Выход", "Escape - Bbixog"], False),
            (LABEL, ["Наведи прицел на значок, ион погибнет!"], False),
            (BUTTON, ["Escape - Выход,"], False),
            (BUTTON, ["Escape - Выход -"], False),
            (BUTTON, [""], False),
            (BUTTON, [], False),
            ("", [""], False),
        )
        for expected, readings, reads in cases:
            with self.subTest(readings=readings):
                self.assertEqual(screen.reads_as(expected, readings), reads)

    def test_each_letter_is_in_one_group_only(self):
        letters = "".join(screen.LOOK_ALIKE)
        self.assertEqual(len(letters), len(set(letters)))


if __name__ == "__main__":
    unittest.main()
