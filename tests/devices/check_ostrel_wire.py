#!/usr/bin/python3
"""An independent oracle of the on-device processing's wire format, compared with what the program
makes of the same values (mixora_ostrel_wire_dump):

- the seven codec tables: the known rows of the fixture at their indices, every other row the
  interpolation between its known neighbours (64-bit, truncated toward zero), each table's order over
  entries 0..254;
- the device bytes of a table of fields, and the value decoded back within the field's resolution;
- decoding of chosen device words;
- the factory settings of every listed product and of unlisted ones;
- a first-generation whole-block write of product 35 through the processing block (the logged
  request unpacked as enabled, six 16.16 words and the flag), and the record read back from it.

usage: check_ostrel_wire.py DUMP_PROGRAM FIXTURE"""
import math
import struct
import subprocess
import sys

FS = 48000.0


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def s32(word):
    return word - (1 << 32) if word & 0x80000000 else word


# ---------------------------------------------------------------- tables
def load_known_rows(path):
    known, orders = {}, {}
    for line in open(path):
        line = line.split("#")[0].split()
        if not line:
            continue
        name, order, index, word = line
        orders[name] = order
        lo, _, hi = index.partition("..")
        for i in range(int(lo), int(hi or lo) + 1):
            known.setdefault(name, {})[i] = s32(int(word, 16))
    return known, orders


def interpolate(rows):
    table = [None] * 256
    idx = sorted(rows)
    assert idx[0] == 0 and idx[-1] == 255
    for i, j in zip(idx, idx[1:]):
        table[i], table[j] = rows[i], rows[j]
        for k in range(i + 1, j):
            table[k] = rows[i] + trunc_div((rows[j] - rows[i]) * (k - i), j - i)
    return table


# ---------------------------------------------------------------- number forms
def sat32(v):
    return max(-2**31, min(2**31 - 1, v))


def to16(v):
    if math.isnan(v):
        return 0
    if math.isinf(v):
        return 2**31 - 1 if v > 0 else -2**31
    return sat32(math.trunc(v * 65536.0))


def q31(v):
    if v >= 1.0:
        return 0x7FFFFFFF
    if v <= -1.0:
        return -2**31
    return math.trunc(v * 2.0**31)


def byte(v):
    return math.trunc(v) & 0xFF if math.isfinite(v) else 0


def word(w):
    return struct.pack("<i", w)


def gain(db):
    return 10.0 ** (db / 20.0)


def gain_to_db(g):
    return -100.0 if g < 0.00001 else 20.0 * math.log10(g)


def attack_coefficient(ms):
    c = math.cos(5.0 / (ms / 1000.0 * FS))
    return f32(c - 1.0 + math.sqrt(c * c - 4.0 * c + 3.0))


def attack_ms(a):
    b = a + 1.0
    c = (3.0 - b * b) / (4.0 - 2.0 * b)
    return 5000.0 / (FS * math.acos(c))


def rising_index(table, w):
    n = 0
    while n < 255 and table[n] < w:
        n += 1
    return n


def falling_index(table, w):
    n = 0
    while n < 255 and table[n] > w:
        n += 1
    return n


class Oracle:
    def __init__(self, tables):
        self.t = tables

    def encode(self, block, form, field, v):
        """The value bytes of a set-field request, and a function from the bytes to the decoded value."""
        t = self.t
        if field == 0:
            return bytes([1 if v else 0])
        if block == "compressor1":
            if field == 7:
                return bytes([1 if v else 0])
            return word(to16({1: lambda: v, 2: lambda: 1.0 - 1.0 / v,
                              3: lambda: min(1.0, 8.0 / (v / 1000.0 * FS)),
                              4: lambda: v, 5: lambda: 7.0 / (v * FS), 6: lambda: v}[field]()))
        if block == "compressor2":
            if field == 2:
                return bytes([byte((v - 1.5) / 3.0 * 255.0)])
            name, n = {1: lambda: ("threshold", -v / 60.0),
                       3: lambda: ("attack", math.log10(v / 0.1) / math.log10(100.0)),
                       4: lambda: ("release", math.log10(v / 5.0) / math.log10(40.0)),
                       5: lambda: ("gain", v / 9.0)}[field]()
            return word(t[name][byte(n * 255.0)])
        if block == "gate":
            value = {1: lambda: gain(v), 2: lambda: attack_coefficient(v), 3: lambda: 1.0 / (v * FS),
                     4: lambda: 1.0 / (v * FS), 5: lambda: gain(v), 6: lambda: gain(-1.0 - 7.0 * v)}[field]()
            return word(q31(value) if form == "q31" else to16(value))
        if block in ("exciter", "dunmor"):
            if block == "dunmor" and field == 2:
                return bytes([byte((v - 60.0) / 252.0 * 255.0)])
            if field == 1:
                b = byte(v / 100.0 * 255.0)
                return bytes([b]) if form == "compact" else word(t["drive"][b]) + bytes([b])
            b = byte((v - 600.0) / 4400.0 * 255.0)
            return bytes([b]) if form == "compact" else word(t["tuneA"][b]) + word(t["tuneB"][b]) + bytes([b])
        raise ValueError(block)

    def decode(self, block, form, field, data):
        data = data + bytes(26 - len(data))
        b = data[0]
        w = struct.unpack("<i", data[:4])[0]
        t = self.t
        if field == 0:
            return 1.0 if b else 0.0
        if block == "compressor1":
            x = w / 65536.0
            if field == 7:
                return 1.0 if b else 0.0
            return {1: lambda: x, 2: lambda: 10.0 if w >= 65536 else 1.0 / (1.0 - x),
                    3: lambda: 0.0 if w == 0 else 1.0 / (6.0 * x), 4: lambda: x,
                    5: lambda: 0.0 if w == 0 else 7.0 / (FS * x), 6: lambda: x}[field]()
        if block == "compressor2":
            if field == 2:
                return b / 255.0 * 3.0 + 1.5
            if field == 1:
                return -60.0 * rising_index(t["threshold"], w) / 255.0
            if field == 3:
                return 0.1 * 100.0 ** (falling_index(t["attack"], w) / 255.0)
            if field == 4:
                return 5.0 * 40.0 ** (falling_index(t["release"], w) / 255.0)
            return 9.0 * rising_index(t["gain"], w) / 255.0
        if block == "gate":
            value = w / 2.0**31 if form == "q31" else w / 65536.0
            if field in (1, 5):
                return gain_to_db(value)
            if field == 2:
                lo, hi = attack_coefficient(1000.0), attack_coefficient(0.1)
                return attack_ms(min(max(value, lo), hi))
            if field in (3, 4):
                return 0.0 if w == 0 else 1.0 / (value * FS)
            db = min(max(gain_to_db(value), -8.0), -1.0)
            return (db + 1.0) / -7.0
        extended = form == "extended"
        if field == 1:
            return (data[4] if extended else b) / 255.0 * 100.0
        if block == "dunmor":
            return b / 255.0 * 252.0 + 60.0
        if field == 3:
            return float(b)
        return (data[8] if extended else b) / 255.0 * 4400.0 + 600.0


# Fields as (block, form, field, value). Every value is taken in single precision, as the records hold it.
FIELD_CASES = [
    ("compressor1", "-", 0, 1), ("compressor1", "-", 1, -20.0), ("compressor1", "-", 1, -60.0),
    ("compressor1", "-", 2, 3.0), ("compressor1", "-", 2, 10.0), ("compressor1", "-", 2, 1.0),
    ("compressor1", "-", 3, 0.7), ("compressor1", "-", 3, 10.0), ("compressor1", "-", 3, 0.3),
    ("compressor1", "-", 4, 0.21), ("compressor1", "-", 4, 2.0),
    ("compressor1", "-", 5, 0.21), ("compressor1", "-", 5, 0.05),
    ("compressor1", "-", 6, 2.0), ("compressor1", "-", 6, 25.0), ("compressor1", "-", 7, 1),
    ("compressor2", "-", 0, 1), ("compressor2", "-", 1, 0.0), ("compressor2", "-", 1, -60.0),
    ("compressor2", "-", 1, -20.0), ("compressor2", "-", 1, -37.3),
    ("compressor2", "-", 2, 1.5), ("compressor2", "-", 2, 3.0), ("compressor2", "-", 2, 4.5),
    ("compressor2", "-", 3, 0.1), ("compressor2", "-", 3, 10.0), ("compressor2", "-", 3, 0.7),
    ("compressor2", "-", 4, 5.0), ("compressor2", "-", 4, 21.0), ("compressor2", "-", 4, 200.0),
    ("compressor2", "-", 5, 0.0), ("compressor2", "-", 5, 2.0), ("compressor2", "-", 5, 9.0),
]
for form in ("q31", "fixed"):
    FIELD_CASES += [
        ("gate", form, 0, 1), ("gate", form, 1, -40.0), ("gate", form, 1, -60.0), ("gate", form, 1, 0.0),
        ("gate", form, 2, 6.0), ("gate", form, 2, 0.1), ("gate", form, 2, 1000.0), ("gate", form, 2, 30.0),
        ("gate", form, 3, 0.1), ("gate", form, 3, 0.05), ("gate", form, 3, 2.0),
        ("gate", form, 4, 0.4), ("gate", form, 4, 1.5),
        ("gate", form, 5, -9.0), ("gate", form, 5, -25.0),
        ("gate", form, 6, 0.0), ("gate", form, 6, 1.0), ("gate", form, 6, 0.2),
    ]
for form in ("compact", "extended"):
    FIELD_CASES += [
        ("exciter", form, 0, 1), ("exciter", form, 1, 59.0), ("exciter", form, 1, 100.0), ("exciter", form, 1, 0.0),
        ("exciter", form, 2, 5000.0), ("exciter", form, 2, 600.0), ("exciter", form, 2, 3705.0),
        ("dunmor", form, 0, 1), ("dunmor", form, 1, 59.0), ("dunmor", form, 1, 80.0),
        ("dunmor", form, 2, 158.0), ("dunmor", form, 2, 312.0), ("dunmor", form, 2, 60.0),
    ]

# Device words decoded, with the value they must give: (block, form, field, value bytes, expected).
DECODE_CASES = [
    ("gate", "q31", 5, word(0), -100.0),
    ("gate", "fixed", 5, word(0), -100.0),
    ("gate", "q31", 6, word(q31(gain(-12.0))), 1.0),
    ("gate", "q31", 3, word(0), 0.0),
    ("exciter", "compact", 2, bytes([0]), 600.0),
    ("exciter", "extended", 2, word(0x7FFFFFFF) * 2 + bytes([0]), 600.0),
    ("compressor2", "-", 1, word(0x7FFD0000), -60.0),
    ("compressor2", "-", 1, word(0), 0.0),
    ("compressor2", "-", 1, word(0x7FFFFFFF), -60.0),
    ("compressor2", "-", 5, word(0x7FFFFFFF), 9.0),
    ("compressor1", "-", 2, word(65536), 10.0),
    ("compressor1", "-", 3, word(0), 0.0),
    ("compressor1", "-", 5, word(0), 0.0),
    ("compressor1", "-", 3, word(65536), 1.0 / 6.0),
]

NUMBER_CASES = [("toQ31", 1.0, 0x7FFFFFFF), ("toQ31", 0.5, 0x40000000), ("toQ31", 2.0**-32, 0),
                ("toQ31", -1.5, 0x80000000), ("toQ31", -0.5, 0xC0000000),
                ("to16_16", 1.5, 0x00018000), ("to16_16", -1.5, 0xFFFE8000), ("to16_16", 1.0 / 96000.0, 0),
                ("to16_16", 1e12, 0x7FFFFFFF), ("to16_16", -1e12, 0x80000000)]

# A first-generation compressor written as one block: enabled, the six values, v1Flag.
BLOCK_WRITE = (1, -20.0, 3.0, 0.7, 0.21, 0.21, 2.0, 1)

# ---------------------------------------------------------------- factory settings
OTHER = None
COMPRESSOR_ROWS = [  # products, first set or None (unchanged), second set or None
    ([26, 27], (-20, 3.0, 0.7, 0.21, 0.21, 2.0, 0), None),
    ([28, 29], (-20, 3.0, 0.7, 0.21, 0.21, 2.0, 0), (-20, 3.0, 0.7, 21, 2.0)),
    ([35], (-18, 3.0, 0.7, 0.21, 0.21, 2.0, 0), None),
    ([51, 52, 53, 54], None, (-25, 2.0, 0.7, 21, 3.0)),
    ([58, 59, 62, 63], None, (-24, 3.0, 0.7, 21, 3.0)),
    ([60, 61, 76, 77, 84], None, (-25, 2.0, 0.7, 21, 2.0)),
    ([74, 75], (-25, 2.0, 0.7, 0.21, 0.21, 2.0, 0), (-25, 2.0, 0.7, 21, 2.0)),
    (OTHER, (-18, 3.0, 0.3, 0.2, 0.2, 2.0, 0), (-20, 3.0, 0.7, 21, 2.0)),
]
GATE_ROWS = [
    ([26, 27], (-45, 6.0, 0.1, 0.4, -25, 0.2)),
    ([28, 29], (-42, 6.0, 0.1, 0.4, -9, 0.2)),
    ([35], (-42, 6.0, 0.1, 0.4, -25, 0.2)),
    ([51, 52, 53, 54, 58, 59, 62, 63], (-40, 30.0, 0.05, 0.2, -9, 0.2)),
    ([60, 61, 76, 77, 84], (-38, 30.0, 0.05, 0.2, -9, 0.2)),
    ([74, 75], (-38, 0.3, 0.05, 0.2, -9, 0.2)),
    (OTHER, (-42, 0.8, 0.08, 0.21, -9, 0.5)),
]
EXCITER_ROWS = [
    ([26, 27, 28, 29], (59, 3705)), ([35], (59, 3360)), ([51, 52, 53, 54, 58, 59, 62, 63], (85, 3500)),
    ([60, 61, 76, 77, 84], (66.6, 3500)), ([74, 75], (70, 3500)), (OTHER, (49, 3516)),
]
DUNMOR_ROWS = [
    ([26, 27, 28, 29, 35], (59, 158, 110)), ([51, 52, 53, 54, 58, 59, 62, 63], (80, 90, 110)),
    ([60, 61, 76, 77, 84], (63, 90, 110)), ([74, 75], (65, 90, 110)), (OTHER, (62, 131, 220)),
]


def row_for(rows, product):
    for products, values in ((r[0], r[1:]) for r in rows):
        if products is OTHER or product in products:
            return values
    raise AssertionError


def expected_defaults(product):
    first, second = row_for(COMPRESSOR_ROWS, product)
    gate, = row_for(GATE_ROWS, product)
    exciter, = row_for(EXCITER_ROWS, product)
    dunmor, = row_for(DUNMOR_ROWS, product)
    return {
        # enabled, the first set (zero when unchanged), and a second-set field that must stay zero
        "compressor1": [1] + list(first or (0, 0, 0, 0, 0, 0, 0)) + [0],
        "compressor2": [1] + list(second or (0, 0, 0, 0, 0)) + [0],
        "gate": [1] + list(gate),
        "exciter": [0] + list(exciter) + [200],
        "dunmor": [0] + list(dunmor),
    }


# ---------------------------------------------------------------- the check
def main():
    dump, fixture = sys.argv[1], sys.argv[2]
    known, orders = load_known_rows(fixture)
    expected_tables = {name: interpolate(rows) for name, rows in known.items()}
    oracle = Oracle(expected_tables)

    requests = ["tables"]
    requests += ["field %s %s %d %r" % (b, f, i, f32(float(v))) for b, f, i, v in FIELD_CASES]
    requests += ["decode %s %s %d %s" % (b, f, i, d.hex()) for b, f, i, d, _ in DECODE_CASES]
    requests += ["number %s %r" % (f, v) for f, v, _ in NUMBER_CASES]
    products = sorted({p for rows in (COMPRESSOR_ROWS, GATE_ROWS, EXCITER_ROWS, DUNMOR_ROWS)
                       for r in rows if r[0] for p in r[0]}) + [21, 99, 0]
    requests += ["defaults %d" % p for p in products]
    requests += ["blockwrite35 " + " ".join(repr(f32(float(v))) for v in BLOCK_WRITE)]

    out = subprocess.run([dump], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    failures = []

    # tables
    table_lines = [l.split() for l in lines if l.startswith("table ")]
    got = {}
    for _, name, order, index, w in table_lines:
        got.setdefault(name, [None] * 256)[int(index)] = s32(int(w, 16))
        if order != orders[name]:
            failures.append("%s: order %s, expected %s" % (name, order, orders[name]))
    if sorted(got) != sorted(expected_tables):
        failures.append("tables %s, expected %s" % (sorted(got), sorted(expected_tables)))
    for name, table in expected_tables.items():
        for i, w in enumerate(table):
            if got.get(name, [None] * 256)[i] != w:
                failures.append("%s[%d] = %r, expected %#010x" % (name, i, got.get(name, [None] * 256)[i], w & 0xFFFFFFFF))
        head = table[:255]
        ordered = all(a <= b for a, b in zip(head, head[1:])) if orders[name] == "rising" else \
            all(a >= b for a, b in zip(head, head[1:]))
        if not ordered:
            failures.append("%s loses its order over entries 0..254" % name)
    rest = lines[len(table_lines):]

    # fields
    for (block, form, field, v), line in zip(FIELD_CASES, rest):
        value = f32(float(v))
        label = "%s %s field %d = %r" % (block, form, field, value)
        data_hex, decoded = line.split()
        expected = oracle.encode(block, form, field, value)
        if data_hex != expected.hex():
            failures.append("%s: bytes %s, expected %s" % (label, data_hex, expected.hex()))
            continue
        decoded = float(decoded)
        back = oracle.decode(block, form, field, expected)
        if not math.isclose(decoded, back, rel_tol=1e-6, abs_tol=1e-6):
            failures.append("%s: decodes to %r, expected %r" % (label, decoded, back))
        # Within the resolution: no further from the value than one step of the device word or index.
        step = resolution(oracle, block, form, field, expected, back)
        if abs(back - value) > step * 1.0001 + 1e-6 * abs(value) and not saturates(block, form, field, value):
            failures.append("%s: reads back %r, not within %r" % (label, back, step))
    rest = rest[len(FIELD_CASES):]

    for (block, form, field, data, value), line in zip(DECODE_CASES, rest):
        if not math.isclose(float(line), value, rel_tol=1e-6, abs_tol=1e-6):
            failures.append("decode %s %s field %d of %s: %s, expected %r" % (block, form, field, data.hex(), line, value))
    rest = rest[len(DECODE_CASES):]

    for (form, v, w), line in zip(NUMBER_CASES, rest):
        if int(line, 16) != w:
            failures.append("%s(%r) = %s, expected %08x" % (form, v, line, w))
    rest = rest[len(NUMBER_CASES):]

    # factory settings: five lines a product
    for n, product in enumerate(products):
        expected = expected_defaults(product)
        for line in rest[5 * n:5 * n + 5]:
            name, *values = line.split()
            want = [f32(float(x)) for x in expected[name]]
            if [f32(float(x)) for x in values] != want:
                failures.append("defaults of product %d, %s: %s, expected %s" % (product, name, values, want))

    # a first-generation whole-block write of product 35 on its second channel, and its read-back
    written = [f32(float(v)) for v in BLOCK_WRITE]
    line = rest[5 * len(products)] if len(rest) > 5 * len(products) else "- 0"
    packet_hex, read, *back = line.split()
    if packet_hex == "-":
        failures.append("the block write sent no single set-block request")
    else:
        pkt = bytes.fromhex(packet_hex)
        if pkt[:2] != bytes([4, 0]):
            failures.append("block write: block id and command %s, expected 04 00" % pkt[:2].hex())
        words = [struct.unpack("<i", oracle.encode("compressor1", "-", f, written[f]))[0] for f in range(1, 7)]
        expected = (1 if written[0] else 0, *words, 1 if written[7] else 0)
        if struct.unpack("<B6iB", pkt[2:28]) != expected:
            failures.append("block write image %s, expected %s" % (struct.unpack("<B6iB", pkt[2:28]), expected))
        if read != "1" or len(back) != 8:
            failures.append("block read-back failed: %s" % line)
        else:
            for f in range(8):
                data = oracle.encode("compressor1", "-", f, written[f])
                want = oracle.decode("compressor1", "-", f, data)
                if not math.isclose(float(back[f]), want, rel_tol=1e-6, abs_tol=1e-6):
                    failures.append("block read-back field %d: %s, expected %r" % (f, back[f], want))
                step = resolution(oracle, "compressor1", "-", f, data, want)
                if abs(want - written[f]) > step * 1.0001 + 1e-6 * abs(written[f]):
                    failures.append("block read-back field %d: %r not within %r of %r" % (f, want, step, written[f]))

    if len(rest) != 5 * len(products) + 1:
        failures.append("the dump answered %d lines, expected %d" % (len(rest), 5 * len(products) + 1))

    for f in failures:
        print(f)
    print("%d checks failed" % len(failures) if failures else "all wire-format checks passed")
    return 1 if failures else 0


def saturates(block, form, field, value):
    """Values whose device word is clipped, so that they read back as the clip: an attack below 1/6 ms in
    the first-generation compressor, a gate hold or release too long for 16.16 (the word 0, read as 0 s)."""
    if block == "compressor1" and field == 3:
        return value < 1.0 / 6.0
    if block == "gate" and form == "fixed" and field in (3, 4):
        return to16(1.0 / (value * FS)) == 0
    return False


def resolution(oracle, block, form, field, data, back):
    """How far apart two neighbouring device words or indices read, around this one."""
    if field == 0 or (block == "compressor1" and field == 7):
        return 0.0
    if block in ("exciter", "dunmor") or (block == "compressor2" and field == 2):
        span = {("exciter", 1): 100.0, ("exciter", 2): 4400.0, ("dunmor", 1): 100.0, ("dunmor", 2): 252.0,
                ("compressor2", 2): 3.0}[(block, field)]
        return span / 255.0
    if block == "compressor2":
        name = {1: "threshold", 3: "attack", 4: "release", 5: "gain"}[field]
        i = {"threshold": rising_index, "gain": rising_index}.get(name, falling_index)(oracle.t[name],
                                                                                     struct.unpack("<i", data)[0])
        here = oracle.decode(block, form, field, word(oracle.t[name][i]))
        steps = [abs(here - oracle.decode(block, form, field, word(oracle.t[name][j]))) for j in (i - 1, i + 1)
                 if 0 <= j < 255]
        return max(steps) if steps else 0.0
    w = struct.unpack("<i", data)[0]
    steps = [abs(back - oracle.decode(block, form, field, word(w + d))) for d in (-1, 1)
             if -2**31 <= w + d < 2**31]
    return max(steps)


if __name__ == "__main__":
    sys.exit(main())
