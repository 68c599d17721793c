#!/usr/bin/python3
"""Counts the gaps in a recorded tone by a plain analysis, independent of the round-trip benchmark's
own rule: every 10 ms window of the tone's middle gets a least-squares sine of the tone's frequency
(free amplitude and phase, plus an offset), and a window whose residual is louder than -40 dB of
the tone's amplitude is heard as a fault. Touching faulty windows are one gap.

    phase_fitted_gaps.py RECORDING.wav CHANNEL AMPLITUDE [--frequency 1000] [--seconds 58]
        prints "gaps N windows M"
    phase_fitted_gaps.py --self-test
        checks the rule on tones it makes: a clean one, one with a hole and one with samples dropped.
"""
import argparse
import struct
import sys

import numpy as np

WINDOW_SECONDS = 0.010
THRESHOLD_DB = -40.0


def read_wav(path):
    """Samples (frames x channels, float64) and rate of a PCM or IEEE-float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    fmt = None
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[0:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE and len(body) >= 26:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data" and fmt is not None:
            tag, channels, rate, bits = fmt
            if size == 0 or size == 0xFFFFFFFF or pos + 8 + size > len(data):
                body = data[pos + 8:]   # a recorder stopped before it wrote the final size
            usable = len(body) - len(body) % (channels * bits // 8)
            body = body[:usable]
            if tag == 3 and bits == 32:
                samples = np.frombuffer(body, dtype="<f4").astype(np.float64)
            elif tag == 3 and bits == 64:
                samples = np.frombuffer(body, dtype="<f8")
            elif tag == 1 and bits == 16:
                samples = np.frombuffer(body, dtype="<i2") / 32768.0
            elif tag == 1 and bits == 32:
                samples = np.frombuffer(body, dtype="<i4") / 2147483648.0
            else:
                raise ValueError("unsupported sample format %d/%d" % (tag, bits))
            return samples.reshape(-1, channels), rate
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk")


def first_loud(x):
    """The first sample above half the peak: where the tone starts."""
    peak = np.max(np.abs(x)) if len(x) else 0.0
    if peak <= 1.0e-3:
        return -1
    return int(np.argmax(np.abs(x) > 0.5 * peak))


def count_gaps(x, rate, amplitude, frequency=1000.0, seconds=58.0, skip_seconds=1.0):
    """(gaps, faulty windows) over `seconds` of the tone, starting `skip_seconds` after it starts."""
    start = first_loud(x)
    if start < 0:
        return -1, -1
    n = int(round(WINDOW_SECONDS * rate))
    begin = start + int(skip_seconds * rate)
    end = min(begin + int(seconds * rate), len(x))
    count = (end - begin) // n
    if count <= 0:
        return 0, 0
    windows = x[begin:begin + count * n].reshape(count, n)
    t = np.arange(n) / rate
    basis = np.stack([np.sin(2 * np.pi * frequency * t), np.cos(2 * np.pi * frequency * t), np.ones(n)], axis=1)
    coefficients, *_ = np.linalg.lstsq(basis, windows.T, rcond=None)
    residual = windows - (basis @ coefficients).T
    rms = np.sqrt(np.mean(residual ** 2, axis=1))
    limit = (amplitude / np.sqrt(2.0)) * 10.0 ** (THRESHOLD_DB / 20.0)
    faulty = rms > limit
    starts = np.count_nonzero(faulty[1:] & ~faulty[:-1]) + (1 if faulty[0] else 0)
    return int(starts), int(np.count_nonzero(faulty))


def self_test():
    rate, amplitude = 48000, 0.5
    t = np.arange(rate * 10) / rate
    tone = amplitude * np.sin(2 * np.pi * 1000 * t)
    lead = np.zeros(rate)
    cases = []
    cases.append(("clean", np.concatenate([lead, tone]), 0))
    holed = tone.copy()
    holed[3 * rate:3 * rate + 48] = 0.0            # one millisecond missing
    holed[6 * rate:6 * rate + 480] = 0.0           # ten milliseconds missing
    cases.append(("two holes", np.concatenate([lead, holed]), 2))
    dropped = np.concatenate([tone[:4 * rate], tone[4 * rate + 17:]])   # 17 samples lost: a phase jump
    cases.append(("samples dropped", np.concatenate([lead, dropped]), 1))
    noisy = tone + np.random.default_rng(1).normal(0, amplitude * 10 ** (-60 / 20), len(tone))
    cases.append(("noise at -60 dB", np.concatenate([lead, noisy]), 0))
    failed = False
    for label, x, expected in cases:
        gaps, _ = count_gaps(x, rate, amplitude, seconds=8.0)
        ok = gaps == expected
        failed |= not ok
        print("%-16s gaps %d, expected %d: %s" % (label, gaps, expected, "ok" if ok else "FAILED"))
    return 1 if failed else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    parser = argparse.ArgumentParser()
    parser.add_argument("recording")
    parser.add_argument("channel", type=int)
    parser.add_argument("amplitude", type=float)
    parser.add_argument("--frequency", type=float, default=1000.0)
    parser.add_argument("--seconds", type=float, default=58.0)
    args = parser.parse_args()
    try:
        samples, rate = read_wav(args.recording)
    except (OSError, ValueError, struct.error) as e:
        print("cannot read %s: %s" % (args.recording, e), file=sys.stderr)
        return 2
    if args.channel < 0 or args.channel >= samples.shape[1]:
        print("no channel %d" % args.channel, file=sys.stderr)
        return 2
    gaps, windows = count_gaps(samples[:, args.channel], rate, args.amplitude, args.frequency, args.seconds)
    print("gaps %d windows %d" % (gaps, windows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
