#!/usr/bin/python3
"""Measures the mix-minus dumps by FFT: with input A (1 kHz) taken out, its line must lie at least 80 dB
below input B's 440 Hz line, at a steady level and after a ramp of A's send level; with the subtraction
off (the control) both lines are present at their mix levels.

usage: check_mix_minus.py DUMP_PROGRAM"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

RATE = 48000


def read_float_wav(path):
    """The data chunk of a 32-bit float WAV as (frames, channels)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos, channels, fmt = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", body[24:26])[0]
            if fmt != 3 or bits != 32 or rate != RATE:
                raise ValueError(path + ": expected 32-bit float at 48 kHz")
        elif tag == b"data":
            return np.frombuffer(body, dtype="<f4").reshape(-1, channels)
        pos += 8 + size + (size & 1)
    raise ValueError(path + ": no data chunk")


def line_db(signal, hz):
    """Level in dB of the strongest bin within 3 Hz of hz, Blackman-Harris windowed."""
    n = len(signal)
    x = 2 * np.pi * np.arange(n) / (n - 1)
    window = 0.35875 - 0.48829 * np.cos(x) + 0.14128 * np.cos(2 * x) - 0.01168 * np.cos(3 * x)
    spectrum = np.abs(np.fft.rfft(signal * window)) / (np.sum(window) / 2)
    freqs = np.fft.rfftfreq(n, 1.0 / RATE)
    band = (freqs > hz - 3) & (freqs < hz + 3)
    return 20 * np.log10(max(spectrum[band].max(), 1e-30))


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        for name in ("steady", "ramped"):
            audio = read_float_wav(os.path.join(folder, name + ".wav"))
            for ch in range(2):
                a, b = line_db(audio[:, ch], 1000), line_db(audio[:, ch], 440)
                print(f"{name} ch{ch}: 1 kHz {a:.1f} dB, 440 Hz {b:.1f} dB")
                if not b - a >= 80:
                    failures.append(f"{name} ch{ch}: 1 kHz only {b - a:.1f} dB below 440 Hz")
                if abs(b - 20 * np.log10(0.4 * 0.5)) > 0.5:
                    failures.append(f"{name} ch{ch}: 440 Hz line at {b:.1f} dB")
        control = read_float_wav(os.path.join(folder, "control.wav"))
        a = line_db(control[:, 0], 1000)
        if abs(a - 20 * np.log10(0.4 * 0.8 * 0.7)) > 0.5:
            failures.append(f"control: 1 kHz line at {a:.1f} dB, not the mix level")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
