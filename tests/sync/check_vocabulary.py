#!/usr/bin/env python3
"""Compares the program's vocabulary with the texts of the reference texts' "Identifier vocabulary"
section: every tree identifier in order and letter for letter, and every fixed string constant.

usage: check_vocabulary.py DUMP_PROGRAM NOTES_DIR   (exit 77: notes not available, skipped)"""
import os
import re
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference_text import find_section  # noqa: E402



def main():
    dump, notes_dir = sys.argv[1], sys.argv[2]
    section = find_section(notes_dir, "Identifier vocabulary")
    if section is None:
        print("reference texts not found; vocabulary check skipped")
        return 77

    tree = section[section.index("Tree identifiers."):section.index("String constants.")]
    expected_ids = []
    for line in tree.splitlines():
        if line.startswith("- "):
            line = line.split("(opens the list")[0]
            expected_ids += re.findall(r'"([A-Za-z0-9_]+)"', line)

    consts = section[section.index("String constants."):section.index("**State and lifecycle**")]
    expected_consts = set(re.findall(r'"([^"]+)"', consts))

    out = subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines()
    ids = [l[3:] for l in out if l.startswith("id ")]
    have_consts = {l[6:] for l in out if l.startswith("const ")}

    failures = []
    if ids != expected_ids:
        missing = [i for i in expected_ids if i not in ids]
        extra = [i for i in ids if i not in expected_ids]
        failures.append(f"tree identifiers differ: {len(ids)} vs {len(expected_ids)}; missing {missing[:10]}, extra {extra[:10]}")
        for n, (a, b) in enumerate(zip(ids, expected_ids)):
            if a != b:
                failures.append(f"first difference at {n}: {a!r} != {b!r}")
                break
    for c in sorted(expected_consts - have_consts):
        failures.append(f"string constant missing: {c!r}")

    gain = [l for l in out if l.startswith("gainFloor ")]
    if not gain or abs(float(gain[0].split()[1]) - 1e-5) > 1e-11:
        failures.append(f"gain floor is {gain}")

    for f in failures:
        print(f)
    print(f"{len(expected_ids)} identifiers and {len(expected_consts)} constants checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
