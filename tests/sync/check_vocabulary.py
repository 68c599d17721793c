#!/usr/bin/python3
"""Compares the program's vocabulary with its fixture (fixtures/vocabulary.txt, the table the
vocabulary was written from): every tree identifier in order and letter for letter, and every fixed
string constant.

usage: check_vocabulary.py DUMP_PROGRAM FIXTURE"""
import subprocess
import sys


def main():
    dump, fixture = sys.argv[1], sys.argv[2]
    lines = open(fixture, encoding="utf-8").read().splitlines()
    expected_ids = [l[3:] for l in lines if l.startswith("id ")]
    expected_consts = {l[6:] for l in lines if l.startswith("const ")}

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
    return 1 if failures or not expected_ids or not expected_consts else 0


if __name__ == "__main__":
    sys.exit(main())
