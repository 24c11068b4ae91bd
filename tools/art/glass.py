"""Glass3.wav: a synthesised glass clink and shatter.

Made of three layers, all from formulas and a fixed-seed noise source:
  1. the crack: a few milliseconds of bright, high-passed noise;
  2. the clink: inharmonic partials of a struck glass (ratios of a free
     plate / goblet, roughly), each with its own fast exponential decay,
     slightly detuned pairs so that they beat and shimmer;
  3. the shards: a dozen small tinkles at random moments in the first half
     second, each a couple of very high partials that die within ~40 ms,
     with tiny noise ticks where they land.
The mix is normalised to a peak of about -3 dBFS and faded out at the end.
"""

import math

RATE = 44100
DURATION = 0.75


class Rng:
    """Small deterministic linear congruential generator (no dependency on
    any library's random algorithm)."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0

    def uni(self, a, b):
        return a + (b - a) * self.next()

    def noise(self):
        return 2.0 * self.next() - 1.0


def synth():
    n = int(RATE * DURATION)
    out = [0.0] * n
    rng = Rng(0x61A55)

    # 1. crack: high-passed noise burst, 0..12 ms, sharp attack.
    prev_in = prev_out = 0.0
    crack_len = int(0.012 * RATE)
    for i in range(crack_len + int(0.03 * RATE)):
        t = i / RATE
        env = (1.0 - math.exp(-t / 0.0003)) * math.exp(-t / 0.004)
        x = rng.noise() * env
        # one-pole high-pass at ~3 kHz
        y = 0.70 * (prev_out + x - prev_in)
        prev_in, prev_out = x, y
        out[i] += 0.9 * y

    # 2. clink: the body of the struck glass.
    f0 = 2350.0
    partials = [  # (ratio, amplitude, decay seconds)
        (1.000, 0.50, 0.30),
        (1.004, 0.25, 0.26),
        (2.320, 0.40, 0.18),
        (2.330, 0.20, 0.16),
        (3.870, 0.30, 0.11),
        (5.410, 0.22, 0.07),
        (5.430, 0.12, 0.065),
        (7.230, 0.15, 0.045),
        (8.950, 0.10, 0.030),
    ]
    for ratio, amp, dec in partials:
        f = f0 * ratio
        if f > 19000:
            continue
        w = 2 * math.pi * f / RATE
        ph = rng.uni(0, 2 * math.pi)
        length = min(n, int(dec * 8 * RATE))
        for i in range(length):
            t = i / RATE
            env = math.exp(-t / dec) * (1.0 - math.exp(-t / 0.0004))
            out[i] += amp * env * math.sin(w * i + ph)

    # 3. shards: small pieces tinkling as they fall.
    for k in range(13):
        start = int(rng.uni(0.025, 0.48) * RATE)
        amp = rng.uni(0.07, 0.22) * (1.0 - 0.9 * start / (0.5 * RATE))
        fa = rng.uni(4200, 9800)
        fb = fa * rng.uni(1.45, 1.8)
        dec = rng.uni(0.012, 0.045)
        pa = rng.uni(0, 6.28)
        pb = rng.uni(0, 6.28)
        length = min(n - start, int(dec * 7 * RATE))
        for i in range(length):
            t = i / RATE
            env = math.exp(-t / dec) * (1.0 - math.exp(-t / 0.0002))
            s = math.sin(2 * math.pi * fa * t + pa) \
                + 0.6 * math.sin(2 * math.pi * fb * t + pb)
            if i < 60:
                s += 0.8 * rng.noise() * (1 - i / 60)
            out[start + i] += amp * env * s

    # fade out the last 60 ms, normalise to -3 dBFS
    fade = int(0.06 * RATE)
    for i in range(fade):
        out[n - fade + i] *= 0.5 * (1 + math.cos(math.pi * i / fade))
    peak = max(abs(v) for v in out)
    g = 0.707 * 32767 / peak
    return [int(round(v * g)) for v in out]
