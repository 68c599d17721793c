"""Prints random transmitter status records, one line each: packet size, the record (reply byte 2 on)
in hex, and the fields a reader must find, as decimal numbers.

The record is little-endian: serial u32, u32, firmware word u16, u16, u16, lock/mute, recording input A,
command-6 value, recording input B, LED brightness, u8, button input, lavalier gain, battery, product
u16; at 36-byte packets then gain-assist mode, recording input C, gain-assist level, time-out/high-pass
byte and five further bytes. At 27-byte packets the record ends after the product id."""
import random
import struct

random.seed(15)


def u8():
    return random.randrange(256)


for i in range(24):
    size = 36 if i % 2 == 0 else 27
    serial, word, product = random.randrange(1 << 32), random.randrange(1 << 16), random.randrange(1 << 16)
    small = [u8() for _ in range(8)]  # lock, recA, c6, recB, led, button, lavalier, battery
    tail = [u8() for _ in range(4)]   # gain-assist mode, recC, gain-assist level, time-out/high-pass
    record = struct.pack("<IIHHHBBBBBBBBBH", serial, random.randrange(1 << 32), word, random.randrange(1 << 16),
                         random.randrange(1 << 16), *small[:5], u8(), *small[5:], product)
    if size == 36:
        record += struct.pack("<BBBB", *tail) + bytes(u8() for _ in range(5))
    else:
        tail = [0, 0, 0, 0]
    assert len(record) == size - 2
    fields = [serial, word >> 8, (word >> 4) & 0x0F, word & 0x0F, *small, product, *tail]
    print(size, record.hex(), " ".join(str(f) for f in fields))
