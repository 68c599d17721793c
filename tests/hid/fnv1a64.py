"""Prints the low 32 bits of the 64-bit FNV-1a hash of each line of a UTF-8 file, one per line."""
import sys

OFFSET_BASIS = 0xCBF29CE484222325
PRIME = 0x100000001B3

with open(sys.argv[1], encoding="utf-8", newline="\n") as f:
    for line in f.read().split("\n")[:-1]:
        h = OFFSET_BASIS
        for b in line.encode("utf-8"):
            h ^= b
            h = (h * PRIME) % (1 << 64)
        print(h & 0xFFFFFFFF)
