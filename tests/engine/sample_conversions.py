#!/usr/bin/env python3
"""The sample conversions computed independently with numpy, for the conversion test.

usage: sample_conversions.py to-float FORMAT IN_RAW OUT_F32
       sample_conversions.py from-float FORMAT IN_F32 OUT_RAW
FORMAT is s16, s24 (packed three bytes) or s32, little-endian."""

import sys

import numpy as np


def read_ints(fmt, data):
    if fmt == "s16":
        return np.frombuffer(data, dtype="<i2").astype(np.int32)
    if fmt == "s32":
        return np.frombuffer(data, dtype="<i4")
    b = np.frombuffer(data, dtype=np.uint8).reshape(-1, 3).astype(np.uint32)
    u = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
    return np.where(u & 0x800000, u.astype(np.int64) - (1 << 24), u).astype(np.int32)


def to_float(fmt, data):
    ints = read_ints(fmt, data)
    if fmt == "s16":
        return ints.astype(np.float32) * (np.float32(1.0) / np.float32(32767.0))
    if fmt == "s24":
        return ints.astype(np.float32) * (np.float32(1.0) / np.float32(8388607.0))
    return ints.astype(np.float32) * np.float32(2.0 ** -31)


def from_float(fmt, data):
    f = np.clip(np.frombuffer(data, dtype="<f4").astype(np.float64), -1.0, 1.0)
    if fmt == "s16":
        return np.trunc(f * 32767.5).astype("<i2").tobytes()
    if fmt == "s32":
        return np.clip(np.trunc(f * 2147483648.0), -2147483648.0, 2147483647.0).astype("<i4").tobytes()
    v = np.trunc(f * 8388607.5).astype(np.int64) & 0xFFFFFF
    return np.stack([v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF], axis=1).astype(np.uint8).tobytes()


def main():
    mode, fmt, source, target = sys.argv[1:5]
    with open(source, "rb") as f:
        data = f.read()
    out = to_float(fmt, data).astype("<f4").tobytes() if mode == "to-float" else from_float(fmt, data)
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
