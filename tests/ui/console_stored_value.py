#!/usr/bin/python3
"""Independent oracle for what the console stores when a processing page sends it a value: looks the
parameter's kind and range up in the console schema's table (tests/sync/fixtures/schema_tables.tsv)
and normalises the value with the parameter-curve oracle's own formulas, in single precision.

usage: console_stored_value.py IDENTIFIER VALUE   (prints the stored value)"""
import pathlib
import sys

SYNC_TESTS = pathlib.Path(__file__).resolve().parent.parent / "sync"
sys.path.insert(0, str(SYNC_TESTS))

import check_parameter_curves as curves  # noqa: E402
import check_schema_tables as schema  # noqa: E402


def main():
    identifier, value = sys.argv[1], float(sys.argv[2])
    for line in (SYNC_TESTS / "fixtures" / "schema_tables.tsv").read_text(encoding="utf-8").splitlines():
        cells = line.split("\t")
        if len(cells) < 6 or cells[0] != "channel" or cells[1] != identifier:
            continue
        kind = schema.KINDS[cells[2].split(",")[0].strip()]
        lo, hi = curves.f32(schema.number(cells[4])), curves.f32(schema.number(cells[5]))
        print(repr(curves.normalise(kind, lo, hi, curves.f32(value))))
        return 0
    print("no channel parameter %s in the schema table" % identifier, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
