#!/usr/bin/python3
"""Writes the fuzzing targets' seed corpus into tests/fuzz/corpus/ (or DIR):
short tones synthesised by sox in every encoding the wave decoder reads,
small pictures drawn here in the PNG kinds a desktop may write, and the
inputs that fuzzing once found, kept so that they stay harmless.

  tests/fuzz/make_corpus.py [DIR]
"""
import os
import struct
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

# name: sox options for the written file. A fiftieth of a second keeps each
# seed small; the decoder's paths are the same for a long sound.
WAVES = {
    "pcm-u8": "-r 8000 -c 1 -e unsigned-integer -b 8",
    "pcm-s16-stereo": "-r 8000 -c 2 -e signed-integer -b 16",
    "pcm-s24": "-r 8000 -c 1 -e signed-integer -b 24",
    "pcm-s32": "-r 8000 -c 1 -e signed-integer -b 32",
    "float32": "-r 8000 -c 1 -e floating-point -b 32",
    "float64-stereo": "-r 8000 -c 2 -e floating-point -b 64",
    "six-channels": "-r 8000 -c 6 -e signed-integer -b 16",
    "ima-adpcm": "-r 8000 -c 1 -e ima-adpcm",
    "ima-adpcm-stereo": "-r 8000 -c 2 -e ima-adpcm",
    "ms-adpcm": "-r 8000 -c 1 -e ms-adpcm",
    "ms-adpcm-stereo": "-r 8000 -c 2 -e ms-adpcm",
}

# What fuzzing found; each name says what it once did.
FOUND_WAVES = {
    # The Microsoft ADPCM step overflowed an int, tripling at every nibble.
    "found-ms-adpcm-step-overflow":
        "524946463a00000057415645666d74201a00000002000100401f0000401f00000b000400"
        "08000a00010000010000646174610b00000000ff7f000000008888888800",
}


def ms_adpcm_prediction_overflow():
    """The prediction of two samples of -32768 with coefficients of -32768
    passed an int's range."""
    fmt = struct.pack("<HHIIHHHHHhh", 2, 1, 8000, 8000, 11, 4, 8, 10, 1, -32768, -32768)
    block = struct.pack("<Bhhh", 0, 16, -32768, -32768) + bytes(4)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(block)) + block
    return b"RIFF" + struct.pack("<I", len(body)) + body

# The 53-byte PNG whose text chunk claims 2 GB, which libpng allocated.
FOUND_PICTURES = {
    "found-text-chunk-claims-2gb":
        "89504e470d0a1a0a0000000d49484452000000400000003008020000002e29eb487fffffff"
        "74455874436f6d6d656e740078787878",
}


def pattern(mode, size):
    picture = Image.new("RGBA", size)
    picture.putdata([((x * 7 + y * 3) & 255, (x * 5 ^ y * 11) & 255, (x + y) * 40 & 255,
                      255 if (x + y) % 5 else 128)
                     for y in range(size[1]) for x in range(size[0])])
    return picture.convert(mode)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    waves = os.path.join(out, "wave")
    pictures = os.path.join(out, "picture")
    os.makedirs(waves, exist_ok=True)
    os.makedirs(pictures, exist_ok=True)
    for name, options in WAVES.items():
        subprocess.run(["sox", "-n", *options.split(), os.path.join(waves, name + ".wav"),
                        "synth", "0.02", "sine", "440", "sine", "1250", "remix", "-", "gain", "-3"],
                       check=True)
    # Eleven seconds at 1 kHz: longer than a glass sound may be.
    subprocess.run(["sox", "-n", "-r", "1000", "-c", "1", "-e", "ima-adpcm",
                    os.path.join(waves, "too-long-ima-adpcm.wav"), "synth", "11", "sine", "100"],
                   check=True)
    for name, hex_bytes in FOUND_WAVES.items():
        with open(os.path.join(waves, name + ".wav"), "wb") as f:
            f.write(bytes.fromhex(hex_bytes))
    with open(os.path.join(waves, "found-ms-adpcm-prediction-overflow.wav"), "wb") as f:
        f.write(ms_adpcm_prediction_overflow())

    pattern("RGB", (64, 48)).save(os.path.join(pictures, "rgb.png"))
    pattern("RGBA", (64, 48)).save(os.path.join(pictures, "rgba.png"))
    pattern("RGB", (32, 24)).save(os.path.join(pictures, "rgb-half.png"))
    pattern("P", (64, 48)).save(os.path.join(pictures, "palette.png"))
    pattern("L", (64, 48)).save(os.path.join(pictures, "grey.png"))
    pattern("I", (64, 48)).convert("I;16").save(os.path.join(pictures, "grey-16-bit.png"))
    pattern("RGB", (64, 48)).save(os.path.join(pictures, "uncompressed.png"), compress_level=0)
    for name, hex_bytes in FOUND_PICTURES.items():
        with open(os.path.join(pictures, name + ".png"), "wb") as f:
            f.write(bytes.fromhex(hex_bytes))


if __name__ == "__main__":
    main()
