#!/usr/bin/python3
"""Checks a seek-table sidecar against the MP3 it indexes: exactly "version" 0 and "table", four-space
indentation, and the table equal to the packet positions ffprobe reports (ffprobe leaves out the
frame that carries the encoder's frame count, as the table does)."""
import json
import subprocess
import sys


def main(mp3, sidecar):
    text = open(sidecar, encoding="utf-8").read()
    doc = json.loads(text)
    if list(doc.keys()) != ["version", "table"]:
        return "members are %r" % list(doc.keys())
    if doc["version"] != 0 or type(doc["version"]) is not int:
        return "version is %r" % doc["version"]
    table = doc["table"]
    if not all(type(v) is int and v >= 0 for v in table):
        return "table holds something other than non-negative integers"
    lines = text.splitlines()
    if not lines[1].startswith('    "version"') or lines[1].startswith('     '):
        return "not indented by four spaces: %r" % lines[1]
    if table and (not lines[3].startswith('        ') or lines[3].startswith('         ')):
        return "table entries not indented by eight spaces: %r" % lines[3]
    out = subprocess.run(["ffprobe", "-v", "error", "-show_packets", "-show_entries", "packet=pos",
                          "-of", "json", mp3], check=True, capture_output=True, text=True).stdout
    positions = [int(p["pos"]) for p in json.loads(out)["packets"]]
    if positions != table:
        for i, (a, b) in enumerate(zip(positions, table)):
            if a != b:
                return "entry %d: ffprobe %d, table %d (lengths %d, %d)" % (i, a, b, len(positions), len(table))
        return "lengths differ: ffprobe %d, table %d" % (len(positions), len(table))
    return None


if __name__ == "__main__":
    problem = main(sys.argv[1], sys.argv[2])
    if problem:
        print(problem)
        sys.exit(1)
    print("ok")
