#!/usr/bin/python3
"""The fade gain, sample by sample: the level starts at 2 and is multiplied by 1 / 2^(1/n) each sample
until it reaches 1 (gain 0 from then on); from sample `release` on it is multiplied by 2^(1/n) until it
reaches 2 (gain 1). 2^(1/n) is 10^(log10(2) / n) with log10(2) rounded to single precision; the level
is kept in double precision and each gain (level - 1)^2 is rounded to single precision. Writes `count`
float32 gains to the output file."""
import sys

import numpy as np


def main(n, count, release, out):
    log2 = float(np.log10(np.float32(2.0)))
    step = 10.0 ** (log2 / n)
    down = 1.0 / step
    one, two = 1.0, 2.0
    level = two
    state = "out"
    gains = np.empty(count, dtype=np.float32)
    for i in range(count):
        if i == release:
            state = "in"
        if state == "out":
            level = level * down
            if level <= one:
                level, state = one, "off"
            gains[i] = np.float32((level - one) * (level - one))
        elif state == "in":
            level = level * step
            if level >= two:
                level, state = two, "on"
            gains[i] = np.float32((level - one) * (level - one))
        elif state == "off":
            gains[i] = np.float32(0.0)
        else:
            gains[i] = np.float32(1.0)
    gains.tofile(out)


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
