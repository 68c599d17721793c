#!/usr/bin/python3
"""The processing graphs' magnitudes against scipy: the cookbook peaking filter (5000 Hz, -10 dB,
Q 1.7) and the second-order high-pass at 100 Hz, designed here in double precision from the cookbook
formulas and evaluated with scipy.signal.freqz at 48 kHz. The graphs' values must agree within
0.05 dB wherever the reference is above -40 dB, and slope 24 must draw four times the decibels of
slope 6 below the corner.

usage: check_graph_responses.py DUMP_PROGRAM"""
import math
import subprocess
import sys

import numpy as np
from scipy import signal

FS = 48000.0
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def peaking(f0, gain_db, q):
    a = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * math.pi * f0 / FS
    alpha = math.sin(w0) / (2.0 * q)
    b = [1.0 + alpha * a, -2.0 * math.cos(w0), 1.0 - alpha * a]
    den = [1.0 + alpha / a, -2.0 * math.cos(w0), 1.0 - alpha / a]
    return b, den


def high_pass(f0):
    w0 = 2.0 * math.pi * f0 / FS
    alpha = math.sin(w0) / (2.0 / math.sqrt(2.0))
    c = math.cos(w0)
    b = [(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0]
    den = [1.0 + alpha, -2.0 * c, 1.0 - alpha]
    return b, den


def reference_db(design, frequencies):
    b, den = design
    _, h = signal.freqz(b, den, worN=np.asarray(frequencies, dtype=np.float64), fs=FS)
    return 20.0 * np.log10(np.abs(h))


def main():
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    curves = {}
    for line in output.splitlines():
        kind, f, m = line.split()
        curves.setdefault(kind, ([], []))
        curves[kind][0].append(float(f))
        curves[kind][1].append(float(m))

    for kind in ("peaking", "highpass6", "highpass24"):
        check(kind in curves and len(curves[kind][0]) == 64, f"{kind}: 64 frequencies expected")
    if failures:
        return

    frequencies = np.array(curves["peaking"][0])
    check(abs(frequencies[0] - 20.0) < 1e-3 and abs(frequencies[-1] - 22000.0) < 0.1, "frequencies span 20 Hz to 22 kHz")

    references = {
        "peaking": reference_db(peaking(5000.0, -10.0, 1.7), frequencies),
        "highpass6": reference_db(high_pass(100.0), frequencies),
    }
    references["highpass24"] = 4.0 * references["highpass6"]

    for kind, ref in references.items():
        ours = 20.0 * np.log10(np.array(curves[kind][1]))
        worst = 0.0
        for f, a, r in zip(frequencies, ours, ref):
            if r > -40.0:
                worst = max(worst, abs(a - r))
                check(abs(a - r) <= 0.05, f"{kind} at {f:.1f} Hz: {a:.4f} dB, scipy {r:.4f} dB")
        print(f"{kind}: largest difference above -40 dB {worst:.5f} dB")

    # The bell's own points: -10 dB at its centre, flat far from it.
    peak = 20.0 * np.log10(np.array(curves["peaking"][1]))
    check(peak.min() > -10.05, f"the bell reaches {peak.min():.3f} dB, below its -10 dB")
    check(abs(peak[0]) < 0.05, f"the bell at 20 Hz: {peak[0]:.3f} dB")

    # Below the corner slope 24 draws four times the decibels of slope 6.
    six = 20.0 * np.log10(np.array(curves["highpass6"][1]))
    twenty_four = 20.0 * np.log10(np.array(curves["highpass24"][1]))
    below = frequencies < 100.0
    check(below.sum() >= 10, "enough frequencies below the corner")
    ratios = twenty_four[below] / six[below]
    check(np.all(np.abs(ratios - 4.0) < 1e-3), f"slope 24 over slope 6 below the corner: {ratios}")


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)
