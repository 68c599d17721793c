#!/usr/bin/python3
"""Writes the ZIP archives of the application-update tests with Python's own zipfile module.

usage: make_update_archive.py OUT KIND

KIND:
    good                two files, the first at the top ("Mixora Setup.sh"), one in a folder
    parent              a good file, then "../x"
    nested-parent       a good file, then "a/../../x"
    symlink             a good file, then a symbolic link "link" to "../x"
    through-link        "outside/x": a path through a folder the test has made a link to elsewhere
    claims-past-bound   one file whose directory claims 2 GiB unpacked
    longer-than-claimed one file of 100 bytes whose directory claims 4
    empty               no entries
"""

import struct
import sys
import zipfile


def patch_claimed_size(path, size):
    """Sets the unpacked size that the central directory claims for the archive's one entry."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        at = data.index(b"PK\x01\x02")
        data[at + 24:at + 28] = struct.pack("<I", size)
        f.seek(0)
        f.write(data)


def main():
    out, kind = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        if kind == "good":
            z.writestr("Mixora Setup.sh", "#!/bin/sh\necho placeholder installer\n")
            z.writestr("docs/readme.txt", "placeholder notes\n")
        elif kind in ("parent", "nested-parent"):
            z.writestr("ok.txt", "kept out\n")
            z.writestr("../x" if kind == "parent" else "a/../../x", "outside\n")
        elif kind == "symlink":
            z.writestr("ok.txt", "kept out\n")
            info = zipfile.ZipInfo("link")
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
            z.writestr(info, "../x")
        elif kind == "through-link":
            z.writestr("outside/x", "outside\n")
        elif kind == "claims-past-bound":
            z.writestr("big.bin", "x" * 100)
        elif kind == "longer-than-claimed":
            z.writestr("long.bin", "y" * 100)
        elif kind == "empty":
            pass
        else:
            sys.exit("unknown kind " + kind)

    if kind == "claims-past-bound":
        patch_claimed_size(out, 0x7FFFFFFF)
    elif kind == "longer-than-claimed":
        patch_claimed_size(out, 4)


if __name__ == "__main__":
    main()
