#!/usr/bin/python3
"""Compares the built-in translation table with the key list it was written from
(fixtures/localisation_keys.txt, one key a line): the table's keys in order of first appearance are that
list, the keys that appear twice are exactly the six named here (each time with the same text), and the
framework's reader finds every key of the list.

usage: check_localisation_keys.py DUMP_PROGRAM TABLE_FILE FIXTURE"""
import re
import subprocess
import sys

ENTRY = re.compile(r'^"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"?')
TWICE = {"DUNMOR", "COMPRESSOR", "EXCITER/DUNMOR", "NOISE_GATE", "SOUNDS", "ACTIVE"}



def main():
    dump, table_file, fixture = sys.argv[1:4]
    listed = [line for line in open(fixture, encoding="utf-8").read().splitlines() if line]

    entries = []
    for line in open(table_file, encoding="utf-8").read().splitlines():
        m = ENTRY.match(line.strip())
        if m:
            entries.append((m.group(1), m.group(2)))

    failures = []
    first, seen, texts = [], {}, {}
    for key, text in entries:
        seen[key] = seen.get(key, 0) + 1
        if key in texts and texts[key] != text:
            failures.append(f"{key!r} appears twice with different texts")
        if key not in texts:
            first.append(key)
            texts[key] = text

    if first != listed:
        missing = [k for k in listed if k not in first]
        extra = [k for k in first if k not in listed]
        failures.append(f"keys differ from the list: missing {missing}, extra {extra}")
        for n, (a, b) in enumerate(zip(first, listed)):
            if a != b:
                failures.append(f"first difference at {n}: {a!r} != {b!r}")
                break

    twice = {k for k, n in seen.items() if n > 1}
    if twice != TWICE or any(seen[k] != 2 for k in twice):
        failures.append(f"keys that appear more than once: {sorted(twice)}")

    out = subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines()
    if out[0] != "language\tAmerican":
        failures.append(f"language line read as {out[0]!r}")
    parsed = {line.split("\t", 1)[0] for line in out[1:]}
    for key in listed:
        if key not in parsed:
            failures.append(f"the framework's reader lacks {key!r}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(listed)} keys listed, {len(entries)} entry lines, {len(parsed)} parsed")
    return 1 if failures or not listed else 0


if __name__ == "__main__":
    sys.exit(main())
