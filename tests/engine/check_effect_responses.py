#!/usr/bin/python3
"""Independent checks of the effect filters and pitch effects: the designs against the cookbook
formulas evaluated in float32 with numpy, the 4 kHz low-pass measured with sines against
scipy.signal.freqz of the same coefficients, the echo's impulse response against scipy.signal.lfilter
of its band-limiting sections, and the pitch effects' output frequency by FFT.

usage: check_effect_responses.py DUMP_PROGRAM"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

f32 = np.float32
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def cookbook(kind, fs, f0, q=f32(0.7071)):
    """The designer in single precision: pi = acos(-1) as a float, every step rounded to float."""
    pi = f32(math.acos(-1.0))
    w = f32(f32(f32(2.0) * pi) * f32(f0)) / f32(fs)
    alpha = f32(math.sin(float(w))) / f32(f32(2.0) * q)
    a0 = f32(1.0) + alpha
    c = f32(math.cos(float(w)))
    a1 = f32(f32(-2.0) * c) / a0
    a2 = f32(f32(1.0) - alpha) / a0
    if kind == "lp":
        b1 = f32(f32(1.0) - c) / a0
        b0 = f32(f32(f32(1.0) - c) / f32(2.0)) / a0
    else:
        b1 = f32(-(f32(1.0) + c)) / a0
        b0 = f32(f32(f32(1.0) + c) / f32(2.0)) / a0
    return [b0, b1, b0, a1, a2]


def read_coefficients(line):
    parts = line.split()
    return parts[0], float(parts[1]), float(parts[2]), [float(v) for v in parts[3:8]]


def ba(coefficients):
    b0, b1, b2, a1, a2 = coefficients
    return np.array([b0, b1, b2], dtype=np.float64), np.array([1.0, a1, a2], dtype=np.float64)


def peak_frequency(samples, fs=48000.0):
    x = samples[int(fs * 0.5):].astype(np.float64)
    x = x * np.hanning(len(x))
    spectrum = np.abs(np.fft.rfft(x))
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-30)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * fs / len(x)


def main():
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([dump, folder], check=True)

        with open(os.path.join(folder, "designs.txt")) as f:
            lines = f.read().splitlines()
        for n, line in enumerate(lines):
            kind, fs, f0, got = read_coefficients(line)
            expected = [float(v) for v in cookbook(kind, fs, f0)]
            tolerance = 5e-7 if n < 2 else 1e-6 * max(1.0, max(abs(v) for v in expected))
            for name, g, e in zip(("b0", "b1", "b2", "a1", "a2"), got, expected):
                check(abs(g - e) <= tolerance, f"{kind} {fs} Hz {f0} Hz: {name} {g} against {e}")
        published = {"lp": [0.049490, 0.098980, 0.049490, -1.279629, 0.477589],
                     "hp": [0.987125, -1.974250, 0.987125, -1.974084, 0.974416]}
        for line in lines[:2]:
            kind, _, _, got = read_coefficients(line)
            for g, e in zip(got, published[kind]):
                check(round(g, 6) == e, f"{kind} published value {e}, got {g}")

        with open(os.path.join(folder, "lowpass.txt")) as f:
            lines = f.read().splitlines()
        for i in range(0, len(lines), 2):
            _, fs, _, coefficients = read_coefficients(lines[i])
            _, hz, measured = lines[i + 1].split()
            hz, measured = float(hz), float(measured)
            b, a = ba(coefficients)
            _, h = signal.freqz(b, a, worN=[hz], fs=fs)
            expected = 20.0 * math.log10(abs(h[0]))
            check(abs(measured - expected) <= 0.05, f"low-pass at {hz} Hz: measured {measured:.4f} dB, freqz {expected:.4f} dB")
            if hz == 4000.0:
                check(abs(measured + 3.0) <= 0.05, f"low-pass at 4 kHz: {measured:.4f} dB, not -3.0 dB")

        with open(os.path.join(folder, "echo.txt")) as f:
            lines = f.read().splitlines()
        low_b, low_a = ba(read_coefficients(lines[0])[3])
        high_b, high_a = ba(read_coefficients(lines[1])[3])
        delay = float(lines[2].split()[1])
        feedback = float(lines[3].split()[1])
        mix = float(lines[4].split()[1])
        check(abs(delay - 9924.0) < 0.01 and abs(feedback - 0.45) < 1e-6 and mix == 0.5, f"echo: delay {delay} feedback {feedback} mix {mix}")
        y = np.fromfile(os.path.join(folder, "echo.f32"), dtype=np.float32).astype(np.float64)
        impulse = np.zeros(4800)
        impulse[0] = 1.0
        limited = signal.lfilter(high_b, high_a, signal.lfilter(low_b, low_a, impulse))
        check(y[0] == 1.0 and np.max(np.abs(y[1:9924])) == 0.0, "echo: something before the first repeat")
        for repeat in range(1, 4):
            got = y[repeat * 9924:repeat * 9924 + 4800]
            expected = mix * feedback ** (repeat - 1) * limited
            error = np.max(np.abs(got - expected))
            check(error < 2e-4 * mix, f"echo repeat {repeat}: off by {error}")

        for name, hz in (("pitch.f32", 880.0), ("disguise.f32", 440.0 * 2.0 ** (-7.0 / 12.0))):
            found = peak_frequency(np.fromfile(os.path.join(folder, name), dtype=np.float32))
            check(abs(found - hz) <= 2.0, f"{name}: peak at {found:.2f} Hz, expected {hz:.2f} Hz")

    for message in failures:
        print(message)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
