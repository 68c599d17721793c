#!/usr/bin/python3
"""Runs the capture-ring dump and checks the sine it carried: RMS within 0.01 dB of the source
(0.5 peak) and the spectrum's peak at 1000 Hz."""
import subprocess
import sys
import tempfile

import numpy as np

with tempfile.NamedTemporaryFile(suffix=".raw") as f:
    subprocess.run([sys.argv[1], f.name], check=True)
    x = np.fromfile(f.name, dtype="<f4").astype(np.float64)

assert x.size == 10 * 48000, x.size
rms_db = 20 * np.log10(np.sqrt(np.mean(x * x)) / (0.5 / np.sqrt(2)))
window = np.hanning(x.size)
spectrum = np.abs(np.fft.rfft(x * window))
peak_hz = np.argmax(spectrum) * 48000.0 / x.size
print(f"RMS {rms_db:+.5f} dB, peak {peak_hz:.2f} Hz")
if abs(rms_db) > 0.01:
    sys.exit(f"RMS off by {rms_db:.5f} dB")
if abs(peak_hz - 1000.0) > 48000.0 / x.size:
    sys.exit(f"peak at {peak_hz} Hz")
