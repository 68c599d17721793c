"""Walks a RIFF/RF64 file with struct and prints what the tests check, one line each:
riff <id> <size field> <file length>
ds64 <riff size> <data size> <sample count>   (RF64 / BW64 only)
chunk <fourcc> <offset> <size>                (top level)
cue <id> <position> <sample offset>
labl <id> <text>
Exits 1 when a chunk runs past the file or does not start at an even offset."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
riff, size, form = struct.unpack_from("<4sI4s", data, 0)
print("riff", riff.decode("ascii"), size, len(data))
data_size = None
if riff in (b"RF64", b"BW64") and data[12:16] == b"ds64":
    r, d, s = struct.unpack_from("<QQQ", data, 20)
    data_size = d
    print("ds64", r, d, s)
pos = 12
while pos + 8 <= len(data):
    fourcc, n = struct.unpack_from("<4sI", data, pos)
    if fourcc == b"data" and n == 0xFFFFFFFF and data_size is not None:
        n = data_size
    if pos % 2 or pos + 8 + n > len(data):
        print("bad", pos)
        sys.exit(1)
    print("chunk", fourcc.decode("latin-1"), pos, n)
    body = data[pos + 8:pos + 8 + n]
    if fourcc == b"cue ":
        count = struct.unpack_from("<I", body, 0)[0]
        for i in range(count):
            ident, position, _, _, _, offset = struct.unpack_from("<II4sIII", body, 4 + 24 * i)
            print("cue", ident, position, offset)
    if fourcc == b"LIST" and body[:4] == b"adtl":
        sub = 4
        while sub + 8 <= len(body):
            sf, sn = struct.unpack_from("<4sI", body, sub)
            if sf == b"labl":
                ident = struct.unpack_from("<I", body, sub + 8)[0]
                text = body[sub + 12:sub + 8 + sn]
                print("labl", ident, repr(text))
            sub += 8 + sn + (sn & 1)
    pos += 8 + n + (n & 1)
if pos != len(data):
    print("bad end", pos)
    sys.exit(1)
