#!/usr/bin/python3
"""Compares the properties that a fresh console channel, pad and pad effect set write into their nodes
with the schema tables they were written from (fixtures/schema_tables.tsv): the identifiers in order, the
tree defaults (expressions evaluated in single precision), the kinds with their ranges and intervals, and
the shown defaults.

The fixture holds one row a line, tab-separated: "channel" or "effect", then identifier, kind, tree
default, minimum, maximum, interval and shown default; "pad", then identifier, type and default.

usage: check_schema_tables.py DUMP_PROGRAM FIXTURE"""
import ast
import math
import re
import struct
import subprocess
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def ulp32(x):
    b = struct.unpack("<I", struct.pack("<f", abs(x)))[0]
    return struct.unpack("<f", struct.pack("<I", b + 1))[0] - abs(x)


def eval32(expr):
    """An expression of the tables (2/3, √(1/6), log10(7) / 2, 0.2 / 9.9), each step in single precision."""
    text = expr.replace("−", "-").replace("×", "*")
    text = re.sub(r"√\(", "sqrt(", text)
    text = re.sub(r"√([0-9.]+)", r"sqrt(\1)", text)

    def ev(node):
        if isinstance(node, ast.Expression):
            return ev(node.body)
        if isinstance(node, ast.Constant):
            return f32(float(node.value))
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -ev(node.operand)
        if isinstance(node, ast.BinOp):
            a, b = ev(node.left), ev(node.right)
            ops = {ast.Add: a + b, ast.Sub: a - b, ast.Mult: a * b}
            if isinstance(node.op, ast.Div):
                return f32(a / b)
            return f32(ops[type(node.op)])
        if isinstance(node, ast.Call):
            fn = {"sqrt": math.sqrt, "log10": math.log10}[node.func.id]
            return f32(fn(ev(node.args[0])))
        raise ValueError("cannot evaluate %r" % expr)

    return ev(ast.parse(text, mode="eval"))




KINDS = {"flag": "flag", "Parameter": "linear", "Pan": "pan", "Slope": "slope", "Ratio": "ratio",
         "Frequency": "frequency", "Gain": "gain", "GateRange": "gateRange", "Attack": "attack",
         "Release": "release", "DeesserFrequency": "deesserFrequency"}


def number(cell):
    return float(cell.replace("−", "-"))


def parse_dump(lines):
    nodes = {}
    current = None
    for line in lines:
        cells = line.split("\t")
        if cells[0] == "node":
            current = nodes.setdefault(cells[1], {"props": [], "members": {}})
        elif cells[0] == "prop":
            current["props"].append((cells[1], cells[2], cells[3]))
        elif cells[0] == "member":
            current["members"][cells[1]] = cells[2:]
    return nodes


def check_parameters(node, expected, failures, where):
    """expected: (identifier, kind cell, tree default cell, min, max, interval, shown default cell)."""
    names = [p[0] for p in node["props"]]
    want = [e[0] for e in expected]
    if names[:len(want)] != want:
        failures.append("%s: properties %s, expected %s" % (where, names, want))
    props = {p[0]: p for p in node["props"]}

    for ident, kind_cell, default_cell, lo, hi, interval, shown in expected:
        label = "%s %s" % (where, ident)
        if ident not in props:
            failures.append("%s: missing" % label)
            continue
        _, vtype, value = props[ident]
        kind = KINDS[kind_cell.split(",")[0].strip()]
        if kind == "flag":
            want_flag = default_cell.split()[0]
            if vtype != "bool" or value != want_flag:
                failures.append("%s: %s %s, expected bool %s" % (label, vtype, value, want_flag))
            continue

        default_expr = default_cell.split("(semitones")[0].strip()
        want_value = eval32(default_expr)
        got = float(value)
        if vtype != "double" or abs(got - want_value) > ulp32(want_value):
            failures.append("%s: %s %r, expected %r (%s)" % (label, vtype, got, want_value, default_expr))

        member = node["members"].get(ident)
        if member is None:
            failures.append("%s: no member" % label)
            continue
        m_kind, m_min, m_max, m_interval, m_scaled, m_text, m_flag_text = member
        m = re.search(r"interval ([0-9/.]+)", kind_cell)
        want_interval = eval32(m.group(1)) if m else eval32(interval) if interval else f32(0.01)
        if m_kind != kind or float(m_min) != f32(number(lo)) or float(m_max) != f32(number(hi)) \
                or float(m_interval) != want_interval:
            failures.append("%s: kind %s [%s, %s] step %s, expected %s [%s, %s] step %r"
                            % (label, m_kind, m_min, m_max, m_interval, kind, lo, hi, want_interval))
        if shown:
            check_shown(label, shown, float(m_scaled), m_text, m_flag_text, failures)


def check_shown(label, shown, scaled, text, flag_text, failures):
    """A shown default such as "−19.8 dB", "2.0 : 1", "1.98 dB (text 2.0dB)", "0, text C",
    "84 (text 84.0dB, or -16.0dB with the flag)", "55%"."""
    s = shown.replace("−", "-")
    m = re.match(r"([-+]?[0-9.]+)", s)
    if m:
        digits = m.group(1)
        decimals = len(digits.split(".")[1]) if "." in digits else 0
        if abs(scaled - float(digits)) > 0.5 * 10 ** -decimals + 1e-6 * abs(scaled):
            failures.append("%s: shows %r, expected %s" % (label, scaled, shown))
    m = re.search(r"text ([^,)]+)", s)
    if m and text != m.group(1).strip():
        failures.append("%s: text %r, expected %r" % (label, text, m.group(1).strip()))
    m = re.search(r"or ([^ ]+) with the flag", s)
    if m and flag_text != m.group(1):
        failures.append("%s: flag text %r, expected %r" % (label, flag_text, m.group(1)))


def read_fixture(path):
    rows = {"channel": [], "effect": [], "pad": []}
    for line in open(path, encoding="utf-8").read().splitlines():
        cells = line.split("\t")
        rows[cells[0]].append(tuple(cells[1:]))
    return rows


def main():
    dump, fixture = sys.argv[1], sys.argv[2]
    tables = read_fixture(fixture)

    nodes = parse_dump(subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines())
    failures = []

    # A fresh channel: every group's table, in group order.
    expected = tables["channel"]
    if len(expected) != 47:
        failures.append("channel tables: %d rows read, expected 47" % len(expected))
    check_parameters(nodes["CHANNEL"], expected, failures, "CHANNEL")
    if len(nodes["CHANNEL"]["props"]) != len(expected):
        failures.append("CHANNEL: %d properties, expected %d" % (len(nodes["CHANNEL"]["props"]), len(expected)))

    # The effect set of pad 3.
    effects = tables["effect"]
    expected = [r for r in effects if r[1] != "int"]
    check_parameters(nodes["EFFECTS_PARAMETERS"], expected, failures, "EFFECTS_PARAMETERS")
    fx_props = nodes["EFFECTS_PARAMETERS"]["props"]
    if [p[0] for p in fx_props] != [r[0] for r in effects] or fx_props[-1][2] != "3":
        failures.append("EFFECTS_PARAMETERS: properties %s" % fx_props)

    # Pad 5: identifiers and types in order, and the defaults. The two request signals write nothing
    # until a request is made.
    pad_rows = tables["pad"]
    if len(pad_rows) != 44:
        failures.append("pad table: %d rows besides the signals, expected 44" % len(pad_rows))
    props = nodes["PAD"]["props"]
    if [p[0] for p in props] != [r[0] for r in pad_rows]:
        failures.append("PAD: properties %s" % [p[0] for p in props])
    for (name, vtype, value), r in zip(props, pad_rows):
        kind, default = r[1], r[2].replace("−", "-")
        label = "PAD %s" % name
        if default == "the pad's index":
            if (vtype, value) != ("int", "5"):
                failures.append("%s: %s %s, expected int 5" % (label, vtype, value))
        elif kind == "bool":
            if (vtype, value) != ("bool", default):
                failures.append("%s: %s %s, expected bool %s" % (label, vtype, value, default))
        elif kind == "`juce::String`":
            if (vtype, value) != ("string", ""):
                failures.append("%s: %s %r, expected an empty string" % (label, vtype, value))
        elif kind in ("float", "double"):
            if vtype != "double" or float(value) != float(default):
                failures.append("%s: %s %s, expected %s %s" % (label, vtype, value, kind, default))
        else:  # int and the enumerations
            if (vtype, value) != ("int", str(int(default))):
                failures.append("%s: %s %s, expected int %s" % (label, vtype, value, default))

    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
