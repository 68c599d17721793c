"""Checks that each WAV file holds a "cue " chunk with exactly one cue point at a sample offset.

Usage: check_cue_points.py OFFSET FILE...   Exit 0 when every file does, 1 otherwise (reasons printed)."""
import struct
import sys
import wave


def cue_offsets(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    pos, offsets = 12, None
    while pos + 8 <= len(data):
        chunk_id, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk_id == b"cue ":
            (count,) = struct.unpack_from("<I", body, 0)
            offsets = []
            for i in range(count):
                _ident, _position, _chunk, _chunk_start, _block_start, sample_offset = struct.unpack_from("<II4sIII", body, 4 + 24 * i)
                offsets.append(sample_offset)
        pos += 8 + size + (size & 1)
    return offsets


def main():
    expected = int(sys.argv[1])
    failed = False
    for path in sys.argv[2:]:
        with wave.open(path, "rb") as w:   # the file must be a WAV file the standard reader accepts
            frames = w.getnframes()
        offsets = cue_offsets(path)
        if offsets != [expected]:
            print(f"{path}: cue points {offsets}, expected [{expected}] ({frames} frames)")
            failed = True
        elif expected > frames:
            print(f"{path}: the cue point {expected} lies past the file's {frames} frames")
            failed = True
    print("checked", len(sys.argv) - 2, "files")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
