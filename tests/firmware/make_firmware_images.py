#!/usr/bin/python3
"""Makes the test builds' built-in firmware images from the fixture table (built-in-images.txt).

Raw images start with a vector table a microcontroller could boot from (initial stack pointer in RAM,
Thumb reset address in flash) followed by bytes derived from the file name, so that two images of the
same size differ. A ZIP holds one stored entry and is padded to its exact size through that entry; a kit ZIP holds
one entry per board and a padding entry. A wireless kit ZIP holds one entry per image it names (by the
name parts of wireless-image-names.txt, beside the table): main-processor and radio-chip images as
Intel HEX made by srec_cat from seeded random bytes, application images as plain bytes, then a padding
entry.
Writes each file only when its bytes change, and versions.txt beside them.

Usage: make_firmware_images.py TABLE OUTPUT_DIR
"""

import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile


def pattern(name, size):
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(f"{name}:{counter}".encode()).digest()
        counter += 1
    return bytes(out[:size])


def raw_image(name, size):
    vectors = struct.pack("<II", 0x20004000, 0x08000101)
    return (vectors + pattern(name, size))[:size]


def zip_archive(name, size):
    entry = zipfile.ZipInfo(os.path.splitext(name)[0] + "/firmware.bin", date_time=(2020, 1, 1, 0, 0, 0))
    entry.compress_type = zipfile.ZIP_STORED

    def build(payload):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as archive:
            archive.writestr(entry, payload)
        return buffer.getvalue()

    overhead = len(build(b""))
    payload = pattern(name, min(4096, size - overhead)) + bytes(max(0, size - overhead - 4096))
    data = build(payload)
    if len(data) != size:
        raise SystemExit(f"{name}: made {len(data)} bytes, wanted {size}")
    return data


# The kit archives: one entry per board (board name, image version, build hash, build number), each
# image a multiple of 512 bytes and not all of them whole 1536- or 2016-byte blocks, then a text
# entry that pads the archive to its exact size.
KIT_BOARDS = [("nolvar_tx", 7 * 512), ("nolvar_rx", 10 * 512), ("nolvar_crx", 9 * 512), ("nolvar_camrx", 13 * 512)]


def kit_archive(name, size, version):
    def info(entry_name):
        entry = zipfile.ZipInfo(entry_name, date_time=(2020, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_STORED
        return entry

    def build(padding):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as archive:
            for board, length in KIT_BOARDS:
                archive.writestr(info(f"{board}_{version}_3f9c2a1_{length // 512}.bin"), pattern(f"{name}:{board}", length))
            archive.writestr(info("notes.txt"), bytes(padding))
        return buffer.getvalue()

    data = build(size - len(build(0)))
    if len(data) != size:
        raise SystemExit(f"{name}: made {len(data)} bytes, wanted {size}")
    return data


# Where the fixture units keep their flash, and what each image holds: main-processor images two runs
# of addresses (two blocks), radio-chip images one, application images a length that is not a whole
# number of 1536-byte pages.
MAIN_RUNS = [(0x08000000, 0x900), (0x08002000, 0x300)]
RADIO_RUNS = [(0x00001000, 0x700)]
APP_LENGTHS = {"Tx": 4000, "Rx": 3500}


def read_image_names(path):
    names = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields:
                names[fields[0]] = fields[1:]
    return names


def intel_hex(runs, seed):
    """srec_cat's Intel HEX of the runs, each filled with bytes derived from seed."""
    with tempfile.TemporaryDirectory() as folder:
        arguments = ["srec_cat"]
        for index, (address, length) in enumerate(runs):
            path = os.path.join(folder, f"run{index}.bin")
            with open(path, "wb") as f:
                f.write(pattern(f"{seed}:{index}", length))
            arguments += [path, "-binary", "-offset", hex(address)]
        out = os.path.join(folder, "image.hex")
        subprocess.run(arguments + ["-o", out, "-intel", "-output_block_size=16"], check=True)
        with open(out, "rb") as f:
            return f.read()


def wireless_archive(name, size, version, keys, names):
    def info(entry_name):
        entry = zipfile.ZipInfo(entry_name, date_time=(2020, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_STORED
        return entry

    tag = version if version != "-" else "bridge"
    entries = []
    for key in keys.split(","):
        image = key.split(".")[1]
        stem = "".join(names[key]) + "_" + tag
        if image.startswith("app"):
            entries.append((stem + ".bin", pattern(f"{name}:{key}", APP_LENGTHS[image[3:]])))
        else:
            entries.append((stem + ".hex", intel_hex(MAIN_RUNS if image.startswith("main") else RADIO_RUNS, f"{name}:{key}")))

    def build(padding):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as archive:
            for entry_name, data in entries:
                archive.writestr(info(entry_name), data)
            archive.writestr(info("notes.txt"), bytes(padding))
        return buffer.getvalue()

    data = build(size - len(build(0)))
    if len(data) != size:
        raise SystemExit(f"{name}: made {len(data)} bytes, wanted {size}")
    return data


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def main(table, output):
    os.makedirs(output, exist_ok=True)
    names = read_image_names(os.path.join(os.path.dirname(table), "wireless-image-names.txt"))
    versions = []
    with open(table, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            name, form, size, version = fields[0], fields[1], int(fields[2]), fields[3]
            if form == "raw":
                data = raw_image(name, size)
            elif form == "kit":
                data = kit_archive(name, size, version)
            elif form == "wireless":
                data = wireless_archive(name, size, version, fields[4], names)
            else:
                data = zip_archive(name, size)
            write_if_changed(os.path.join(output, name), data)
            if version != "-":
                versions.append(f"{name} {version}\n")
    write_if_changed(os.path.join(output, "versions.txt"), "".join(versions).encode())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
