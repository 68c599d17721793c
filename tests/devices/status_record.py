"""Prints one transmitter status record (the data of the reply to get 11 + c, 34 bytes at 36-byte
packets) in hex, packed from name=value arguments; fields not given are 0.

Layout, little-endian: serial u32, u32, firmware word u16, u16, u16, lock/mute, recording input A,
command-6 value, recording input B, LED brightness, u8, button input, lavalier gain, battery,
product u16, gain-assist mode, recording input C, gain-assist level, time-out/high-pass byte, 5 bytes."""
import struct
import sys

names = ["serial", "word", "lock", "recA", "c6", "recB", "led", "button", "lav", "battery", "product",
         "gaMode", "recC", "gaLevel", "timeoutHpf"]
values = dict.fromkeys(names, 0)
for argument in sys.argv[1:]:
    name, value = argument.split("=")
    assert name in values, name
    values[name] = int(value, 0)

v = values
record = struct.pack("<IIHHHBBBBBBBBBHBBBB", v["serial"], 0, v["word"], 0, 0, v["lock"], v["recA"], v["c6"],
                     v["recB"], v["led"], 0, v["button"], v["lav"], v["battery"], v["product"], v["gaMode"],
                     v["recC"], v["gaLevel"], v["timeoutHpf"]) + bytes(5)
assert len(record) == 34
print(record.hex())
