#!/usr/bin/python3
"""Compares the palette, the look-and-feel's colour table and the colour picker's default list, as the
program reports them, with the tables they were taken from (fixtures/look_and_feel.tsv): every palette id
0..52 and the transparent answer just outside that range, every colour id of the table (a table entry
that names a palette colour holds that colour), and the picker's colours in order. The fixture holds the
expected report, one "kind, key, colour" line each.

usage: check_look_and_feel_tables.py DUMP_PROGRAM FIXTURE"""
import subprocess
import sys


def read_report(lines):
    palette, colours, picker = {}, {}, []
    for line in lines:
        kind, key, value = line.split("\t")
        if kind == "palette":
            palette[int(key)] = value.lower()
        elif kind == "picker":
            picker.append(value.lower())
        else:
            colours[key] = value.lower()
    return palette, colours, picker


def main():
    dump, fixture = sys.argv[1:3]
    palette, colours, picker = read_report(open(fixture, encoding="utf-8").read().splitlines())
    out = subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines()
    got_palette, got_colours, got_picker = read_report(out)

    failures = []
    for ident, want in palette.items():
        if got_palette.get(ident) != want:
            failures.append(f"palette {ident}: {got_palette.get(ident)} != {want}")
    for name, want in colours.items():
        if got_colours.get(name) != want:
            failures.append(f"{name}: {got_colours.get(name)} != {want}")
    for name in got_colours:
        if name not in colours:
            failures.append(f"{name} is reported but not in the table")
    if not picker or got_picker != picker:
        failures.append(f"colour picker defaults {got_picker} != {picker}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(palette)} palette ids, {len(colours)} colour ids, {len(picker)} picker colours checked")
    return 1 if failures or not palette or not colours else 0


if __name__ == "__main__":
    sys.exit(main())
