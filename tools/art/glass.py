"""Glass3.wav: a synthesised glass clink and shatter.

Made of three layers, all from formulas and a fixed-seed noise source:
  1. the crack: a few milliseconds of bright, high-passed noise;
  2. the clink: inharmonic partials of a struck glass (ratios of a free
     plate / goblet, roughly), each with its own fast exponential decay,
     slightly detuned pairs so that they beat and shimmer;
  3. the shards: a few dozen small tinkles, dense at first and thinning
     out over half a second, each two or three very high partials that die
     within a few tens of milliseconds, with a tiny noise tick.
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

    # 2. clink: the body of the struck glass, bright and short-lived.
    f0 = 2350.0
    partials = [  # (ratio, amplitude, decay seconds)
        (1.000, 0.45, 0.20),
        (1.006, 0.22, 0.17),
        (2.320, 0.40, 0.13),
        (2.334, 0.18, 0.12),
        (3.870, 0.32, 0.085),
        (4.610, 0.16, 0.06),
        (5.410, 0.24, 0.05),
        (5.436, 0.12, 0.045),
        (6.720, 0.14, 0.035),
        (7.230, 0.12, 0.03),
    ]
    for ratio, amp, dec in partials:
        f = f0 * ratio
        if f > 18000:
            continue
        w = 2 * math.pi * f / RATE
        ph = rng.uni(0, 2 * math.pi)
        length = min(n, int(dec * 9 * RATE))
        for i in range(length):
            t = i / RATE
            env = math.exp(-t / dec) * (1.0 - math.exp(-t / 0.0004))
            out[i] += amp * env * math.sin(w * i + ph)

    # 3. shards: small pieces breaking off and tinkling as they fall;
    # most come early, fewer and quieter later.
    t_shard = 0.008
    while True:
        t_shard += 0.002 + rng.next() ** 2 * 0.03 * (1 + 8 * t_shard)
        if t_shard > 0.55:
            break
        start = int(t_shard * RATE)
        amp = rng.uni(0.06, 0.2) * math.exp(-t_shard / 0.25)
        dec = rng.uni(0.006, 0.03)
        freqs = [rng.uni(3200, 11500)]
        freqs.append(freqs[0] * rng.uni(1.38, 1.9))
        freqs.append(freqs[0] * rng.uni(2.2, 2.9))
        phases = [rng.uni(0, 6.28) for _ in freqs]
        length = min(n - start, int(dec * 8 * RATE))
        for i in range(length):
            t = i / RATE
            env = math.exp(-t / dec) * (1.0 - math.exp(-t / 0.0002))
            v = 0.0
            for k, (f, ph) in enumerate(zip(freqs, phases)):
                if f < 18000:
                    v += (1.0, 0.6, 0.35)[k] * math.exp(-t * k * 40) * \
                        math.sin(2 * math.pi * f * t + ph)
            if i < 40:
                v += 0.3 * rng.noise() * (1 - i / 40)
            out[start + i] += amp * env * v

    # fade out the last 60 ms, normalise to -3 dBFS
    fade = int(0.06 * RATE)
    for i in range(fade):
        out[n - fade + i] *= 0.5 * (1 + math.cos(math.pi * i / fade))
    peak = max(abs(v) for v in out)
    g = 0.707 * 32767 / peak
    return [int(round(v * g)) for v in out]
