#!/usr/bin/python3
"""Measures the mixer's outputs as they left the aggregate device's tick, by FFT: headphone 1 (its
microphone subtracted in mix-minus) lacks the microphone's 1 kHz tone by at least 60 dB against
headphone 2, headphones 2 to 4 carry it at the mix level (within 1 dB: the cards' resamplers are
still steering), CHAT carries the microphone but not the
chat input's 300 Hz, STREAM carries both. With every device absent, STREAM carries only the chat
input, and the headphone outputs the map lacks land in the mixer's scratch buffer.

usage: check_mixer_tick.py DUMP_PROGRAM"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

RATE = 48000
TONE_DB = 20 * np.log10(0.25)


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

    def expect(condition, text):
        if not condition:
            failures.append(text)

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        read = lambda name: read_float_wav(os.path.join(folder, name + ".wav"))
        levels = {}
        for name in ("headphone1", "headphone2", "headphone3", "headphone4", "stream", "chat", "absent-stream", "absent-scratch"):
            audio = read(name)
            levels[name] = [(line_db(audio[:, ch], 1000), line_db(audio[:, ch], 300)) for ch in range(2)]
            print(name, " ".join(f"ch{ch}: 1 kHz {a:.1f} dB, 300 Hz {b:.1f} dB" for ch, (a, b) in enumerate(levels[name])))

        for ch in range(2):
            reference = levels["headphone2"][ch][0]
            expect(reference - levels["headphone1"][ch][0] >= 60, f"headphone 1 ch{ch}: 1 kHz only {reference - levels['headphone1'][ch][0]:.1f} dB down")
            for name in ("headphone2", "headphone3", "headphone4", "stream", "chat"):
                expect(abs(levels[name][ch][0] - TONE_DB) < 1.0, f"{name} ch{ch}: 1 kHz at {levels[name][ch][0]:.1f} dB")
            for name in ("headphone1", "headphone2", "headphone3", "headphone4", "stream"):
                expect(abs(levels[name][ch][1] - TONE_DB) < 1.0, f"{name} ch{ch}: 300 Hz at {levels[name][ch][1]:.1f} dB")
            expect(TONE_DB - levels["chat"][ch][1] >= 60, f"chat ch{ch}: carries its own input at {levels['chat'][ch][1]:.1f} dB")
            for name in ("absent-stream", "absent-scratch"):
                expect(abs(levels[name][ch][1] - TONE_DB) < 1.0, f"{name} ch{ch}: 300 Hz at {levels[name][ch][1]:.1f} dB")
                expect(levels[name][ch][0] < TONE_DB - 60, f"{name} ch{ch}: a 1 kHz line with no microphone")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
