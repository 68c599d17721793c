#!/usr/bin/env python3
"""Compares the palette and the look-and-feel's colour table, as the program reports them, with the two
tables of the "Look-and-feel and palette" section they were taken from: every palette id 0..52, the
transparent answer outside that range, and every colour id of the table (a "palette N" entry is that
palette colour); and the colour picker's default list with the one of the "Colour picker" section.

usage: check_look_and_feel_tables.py DUMP_PROGRAM NOTES_DIR   (exit 77: notes not available)"""
import os
import re
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference_text import find_section, table_rows  # noqa: E402

HEX = re.compile(r"`(0x[0-9a-fA-F]{8})`")




def main():
    dump, notes_dir = sys.argv[1:3]
    section = find_section(notes_dir, "Look-and-feel and palette")
    if section is None:
        print("reference tables not found; look-and-feel table check skipped")
        return 77

    palette = {}
    for cells in table_rows(section, "| id | colour |"):
        for ident, colour in zip(cells[0::2], cells[1::2]):
            if ident:
                palette[int(ident)] = HEX.search(colour).group(1).lower()

    outside = re.search(r"outside 0\.\.(\d+) returns `(0x[0-9a-fA-F]{8})`", section)
    last, transparent = int(outside.group(1)), outside.group(2).lower()

    colours = {}
    for cells in table_rows(section, "| JUCE colour ID | colour |"):
        names = re.findall(r"`([^`]+)`", cells[0])
        klass = names[0].split("::")[0]
        names = [n if "::" in n else f"{klass}::{n}" for n in names]
        hexes = HEX.findall(cells[1])
        if hexes:
            value = hexes[0].lower()
        else:
            value = palette[int(re.search(r"palette (\d+)", cells[1]).group(1))]
        for n in names:
            colours[n] = value

    out = subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines()
    got_palette, got_colours, got_picker = {}, {}, []
    for line in out:
        kind, key, value = line.split("\t")
        if kind == "palette":
            got_palette[int(key)] = value.lower()
        elif kind == "picker":
            got_picker.append(value.lower())
        else:
            got_colours[key] = value.lower()

    picker_section = find_section(notes_dir, "Colour picker")
    picker = []
    if picker_section is not None:
        start = picker_section.index("Default colour list")
        picker = [h.lower() for h in HEX.findall(picker_section[start:picker_section.index("\n", start)])]

    failures = []
    if sorted(palette) != list(range(last + 1)):
        failures.append(f"the reference palette lists ids {sorted(palette)}")
    for ident in range(-1, last + 2):
        want = palette.get(ident, transparent)
        if got_palette.get(ident) != want:
            failures.append(f"palette {ident}: {got_palette.get(ident)} != {want}")
    for name, want in colours.items():
        if got_colours.get(name) != want:
            failures.append(f"{name}: {got_colours.get(name)} != {want}")
    for name in got_colours:
        if name not in colours:
            failures.append(f"{name} is reported but not in the reference table")

    if not picker or got_picker != picker:
        failures.append(f"colour picker defaults {got_picker} != {picker}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(palette)} palette ids, {len(colours)} colour ids, {len(picker)} picker colours checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
