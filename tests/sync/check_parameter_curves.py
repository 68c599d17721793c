#!/usr/bin/python3
"""Independent oracle for the processing parameter curves: computes the shown value, the stored value
of a shown value and the texts of every kind with math and %-formatting, in single precision, and
compares them with what the program answers for fixed and for random values.

usage: check_parameter_curves.py DUMP_PROGRAM"""
import math
import random
import struct
import subprocess
import sys


def f32(x):
    """The nearest single-precision value (inf beyond the range)."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def neighbours(x, steps=3):
    """x and the floats up to `steps` ulps either side of it."""
    if not math.isfinite(x):
        return [x]
    b = bits(x)
    out = [x]
    for s in range(1, steps + 1):
        for nb in (b + s, b - s):
            if 0 <= nb < 2 ** 32:
                v = from_bits(nb)
                if math.isfinite(v) and (v >= 0) == (x >= 0) or x == 0:
                    out.append(v)
    return out


def clamp01(v):
    if math.isnan(v):
        return 0.0
    return min(max(v, 0.0), 1.0)


def round_half_away(v):
    return math.copysign(math.floor(abs(v) + 0.5), v)


def point(text):
    return text.replace(",", ".")


LOG_KINDS = ("attack", "release", "deesserFrequency")


def scaled(kind, lo, hi, tree):
    e = f32(clamp01(tree))
    rng = f32(hi - lo)
    if kind == "linear":
        return f32(lo + f32(e * rng))
    if kind == "pan":
        g = round_half_away(f32(lo + f32(e * rng)))
        if g == 50:
            return 0.0
        return f32((g - 50) * 2) if g > 50 else f32((50 - g) * -2)
    if kind == "slope":
        return round_half_away(f32(lo + f32(e * rng)))
    if kind in ("ratio", "frequency"):
        return f32(lo + f32(f32(e * e) * rng))
    if kind == "gain":
        r = f32(clamp01(f32(round_half_away(f32(e * 100)) / 100)))
        return f32(lo + f32(r * rng))
    if kind == "gateRange":
        return round_half_away(f32(lo + f32(f32(math.sqrt(f32(1 - e))) * rng)))
    span = f32(math.log10(f32(hi / lo)))
    return f32(lo * f32(10 ** f32(e * span)))


def normalise(kind, lo, hi, x):
    if math.isnan(x):
        return 0.0
    rng = f32(hi - lo)
    if kind == "gateRange":
        # decreasing: above max 0; below min the formula, clamped
        if x > hi:
            return 0.0
        t = f32((x - lo) / rng) if math.isfinite(x) else -math.inf
        return clamp01(f32(1 - f32(t * t)))
    if x < lo:
        return 0.0
    if x > hi:
        return 1.0
    if kind in ("ratio", "frequency"):
        return clamp01(f32(math.sqrt(f32(f32(x - lo) / rng))))
    if kind in LOG_KINDS:
        span = f32(math.log10(f32(hi / lo)))
        return clamp01(f32(f32(math.log10(f32(x / lo))) / span))
    return clamp01(f32(f32(x - lo) / rng))


def text(kind, lo, hi, v, flag):
    """The text of a shown value v."""
    if kind == "linear":
        if lo == 0 and hi == 100:
            return "%d%%" % int(v)
        return point("%3.2f" % v)
    if kind == "pan":
        c = int(round_half_away(v))
        if c == 0:
            return "C"
        return "L: %d%%" % -c if c < 0 else "R: %d%%" % c
    if kind == "slope":
        return "%ddB/Oct" % int(v)
    if kind == "ratio":
        return point("%2.1f : 1" % v)
    if kind == "frequency":
        return point(("%.2fHz" if hi - lo < 10 else "%.1fHz") % v)
    if kind == "gain":
        return point("%3.1fdB" % v)
    if kind == "gateRange":
        if not flag:
            return "%3.1fdB" % v
        if v == 100:
            return "%3.1fdB" % 0.0
        return "-%3.1fdB" % (100 - v)
    if kind == "attack":
        return point("%3.2fms" % v)
    if kind == "release":
        return point("%4.1fms" % v)
    return point("%.1fHz" % v)


# The ranges the console schema uses, one row per kind and range, and one narrow frequency range.
RANGES = [
    ("linear", 0, 1), ("linear", 0, 100), ("linear", 0.1, 10), ("linear", -12, 12),
    ("pan", 0, 100), ("slope", 6, 24),
    ("ratio", 1.5, 4.5), ("ratio", 1, 10),
    ("frequency", 20, 200), ("frequency", 200, 2000), ("frequency", 2000, 12000), ("frequency", 600, 5000),
    ("frequency", 60, 312), ("frequency", 20, 500), ("frequency", 1000, 20000), ("frequency", 1, 5),
    ("gain", -60, 0), ("gain", 0, 9), ("gain", -12, 12),
    ("gateRange", 0, 100),
    ("attack", 0.1, 10), ("attack", 0.1, 1000), ("release", 5, 200), ("release", 50, 2000),
    ("deesserFrequency", 1000, 8000),
]

# Cases written out in the tables the curves were taken from: (kind, min, max, tree value, shown value, text, flag text).
FIXED = [
    ("pan", 0, 100, 0.5, 0, "C", None), ("pan", 0, 100, 0, -100, "L: 100%", None),
    ("pan", 0, 100, 1, 100, "R: 100%", None), ("pan", 0, 100, 0.51, 2, "R: 2%", None),
    ("pan", 0, 100, 0.49, -2, "L: 2%", None),
    ("gain", -60, 0, f32(2 / 3), -19.8, "-19.8dB", None),
    ("gateRange", 0, 100, 0, 100, "100.0dB", "0.0dB"), ("gateRange", 0, 100, 0.3, 84, "84.0dB", "-16.0dB"),
    ("gateRange", 0, 100, 1, 0, "0.0dB", "-100.0dB"),
    ("slope", 6, 24, f32(1 / 3), 12, "12dB/Oct", None),
    ("linear", 0, 100, 0.55, 55, "55%", None), ("linear", 0, 1, 0.2, 0.2, "0.20", None),
    ("attack", 0.1, 10, f32(math.log10(7) / 2), 0.7, "0.70ms", None),
    ("linear", 0, 1, 1.7, 1, None, None), ("ratio", 1.5, 4.5, -0.2, 1.5, None, None),
    ("release", 5, 200, 1.7, 200, None, None), ("gain", -60, 0, -0.2, -60, None, None),
]


def close(a, b, tol):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a == b or abs(a - b) <= tol * max(1.0, abs(b))


def main():
    dump = sys.argv[1]
    rnd = random.Random(20261219)
    specials = [0.0, 1.0, -0.0, 0.5, 1e-7, 1 - 1e-7, -5.0, 7.5, math.inf, -math.inf, math.nan]
    cases = []
    for kind, lo, hi in RANGES:
        lo, hi = f32(lo), f32(hi)
        span = hi - lo
        values = specials + [f32(rnd.uniform(-0.3, 1.3)) for _ in range(400)]
        units = [lo, hi, math.nan, math.inf, -math.inf, lo - span, hi + span] + \
                [f32(rnd.uniform(lo - 0.2 * span, hi + 0.2 * span)) for _ in range(len(values) - 7)]
        for t, u in zip(values, units):
            cases.append((kind, lo, hi, f32(t), f32(u)))
    for kind, lo, hi, t, *_ in FIXED:
        cases.append((kind, f32(lo), f32(hi), f32(t), f32(lo)))
    cases.append(("attack", f32(0.1), f32(10), f32(0.7), f32(0.7)))

    stdin = "".join("%s %d %d %d %d\n" % (k, bits(lo), bits(hi), bits(t), bits(u)) for k, lo, hi, t, u in cases)
    out = subprocess.run([dump], input=stdin, capture_output=True, text=True, check=True).stdout.splitlines()
    if len(out) != len(cases):
        print("dump answered %d lines for %d cases" % (len(out), len(cases)))
        return 1

    failures = []
    answers = {}
    for (kind, lo, hi, t, u), line in zip(cases, out):
        numbers, txt, flag_txt = line.split("\t")
        s_bits, n_bits = numbers.split()
        got_s, got_n = from_bits(int(s_bits)), from_bits(int(n_bits))
        answers[(kind, lo, hi, t)] = (got_s, txt, flag_txt)
        label = "%s [%g, %g] tree %r units %r" % (kind, lo, hi, t, u)
        want_s = scaled(kind, lo, hi, t)
        # pow and log10 may differ from the C library by an ulp or two
        tol = 1e-6 if kind in LOG_KINDS else 2e-7
        if not close(got_s, want_s, tol):
            failures.append("%s: shown %r, oracle %r" % (label, got_s, want_s))
        want_n = normalise(kind, lo, hi, u)
        if not (0.0 <= got_n <= 1.0) or not close(got_n, want_n, 4e-7 if kind not in LOG_KINDS else 2e-6):
            failures.append("%s: normalised %r, oracle %r" % (label, got_n, want_n))
        # a text near a rounding edge may go either way within the precision of the shown value
        for flag, got_t in ((False, txt), (True, flag_txt)):
            allowed = {text(kind, lo, hi, v, flag) for v in neighbours(want_s, 3 if kind in LOG_KINDS else 1)}
            if got_t not in allowed:
                failures.append("%s flag %s: text %r, oracle %r" % (label, flag, got_t, sorted(allowed)))

    for kind, lo, hi, t, want_s, want_t, want_flag in FIXED:
        got_s, txt, flag_txt = answers[(kind, f32(lo), f32(hi), f32(t))]
        label = "fixed %s [%g, %g] tree %r" % (kind, lo, hi, t)
        if not close(got_s, f32(want_s), 1e-6):
            failures.append("%s: shown %r, expected %r" % (label, got_s, want_s))
        if want_t is not None and txt != want_t:
            failures.append("%s: text %r, expected %r" % (label, txt, want_t))
        if want_flag is not None and flag_txt != want_flag:
            failures.append("%s: flag text %r, expected %r" % (label, flag_txt, want_flag))

    attack_n = from_bits(int(out[-1].split("\t")[0].split()[1]))
    if not close(attack_n, math.log10(7) / 2, 1e-6):
        failures.append("attack normalise(0.7) = %r, expected log10(7)/2" % attack_n)

    for f in failures[:40]:
        print(f)
    print("%d cases, %d failures" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
