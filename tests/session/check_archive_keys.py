#!/usr/bin/python3
"""Checks a file the program wrote with its XML archive against the key table in
fixtures/archive_keys.txt, with Python's own XML parser.

usage: check_archive_keys.py KEYS session|pads|meta FILE [expected text checks as PATH=TEXT ...]
A PATH is a '/'-separated element path below the root; TEXT is the exact text expected there,
and PATH@xml:space=preserve checks that attribute."""
import re
import sys
import xml.etree.ElementTree as ET

XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"


def load_keys(path):
    keys = {}
    for line in open(path, encoding="utf-8"):
        if line.startswith("#") or ":" not in line:
            continue
        record, rest = line.split(":", 1)
        keys[record.strip()] = re.findall(r'"([^"]+)"', rest)
    return keys


class Checker:
    def __init__(self, keys):
        self.keys = keys
        self.errors = []
        self.sized = set()

    def fail(self, where, message):
        self.errors.append(f"{where}: {message}")

    def expect_keys(self, element, where, record_keys):
        names = [child.tag for child in element]
        if names != record_keys:
            self.fail(where, f"keys {names} != {record_keys}")

    def expect_unnamed(self, element, where, count, dynamic):
        names = [child.tag for child in element]
        if names != [f"value{i}" for i in range(count)]:
            self.fail(where, f"children {names}, expected {count} unnamed")
        if dynamic:
            if element.attrib.get("size") != "dynamic":
                self.fail(where, 'no size="dynamic"')
            self.sized.add(element)

    def uid(self, element, where):
        self.expect_keys(element, where, self.keys["ChannelUID"])
        self.expect_keys(element.find("sessionUID"), where + "/sessionUID", self.keys["sessionUID"])

    def channel(self, element, where, extra=()):
        k = self.keys
        self.expect_keys(element, where, k["ChannelData"] + list(extra))
        self.uid(element.find("uid"), where + "/uid")
        mixes = element.find("mixes")
        self.expect_unnamed(mixes, where + "/mixes", 9, False)
        for i, mix in enumerate(mixes):
            self.expect_keys(mix, f"{where}/mixes/value{i}", k["ChannelMixData"])

    def session(self, top):
        k = self.keys
        self.expect_keys(top, "value0", k["SessionData"])
        devices = top.find("audioDevices")
        self.expect_unnamed(devices, "audioDevices", 7, True)
        for i, device in enumerate(devices):
            where = f"audioDevices/value{i}"
            self.channel(device, where, k["AudioDeviceChannelData"])
            for block in ("compressor", "noiseGate", "veylaExciter", "dunmor"):
                self.expect_keys(device.find(block), f"{where}/{block}", k["ProcessingBlock"])
        virtual = top.find("virtualDevices")
        self.expect_unnamed(virtual, "virtualDevices", 6, True)
        for i, channel in enumerate(virtual):
            self.channel(channel, f"virtualDevices/value{i}")
        self.channel(top.find("sounds"), "sounds")
        cache = top.find("cachedDevices")
        self.expect_unnamed(cache, "cachedDevices", len(cache), True)
        for i, entry in enumerate(cache):
            self.expect_keys(entry, f"cachedDevices/value{i}", k["MapEntry"])
            self.uid(entry.find("key"), f"cachedDevices/value{i}/key")
            self.expect_keys(entry.find("value"), f"cachedDevices/value{i}/value", k["CachedDevice"])

    def pads(self, top):
        self.expect_unnamed(top, "value0", 64, False)
        for i, pad in enumerate(top):
            where = f"value0/value{i}"
            self.expect_keys(pad, where, self.keys["SmartPadData"])
            for block in ("reverb", "echo", "pitchShift", "distortion", "robot", "voiceDisguise"):
                self.expect_keys(pad.find(block), f"{where}/{block}", self.keys[block])

    def meta(self, top):
        self.expect_keys(top, "value0", self.keys["RecordingMeta"])


def main():
    keys_file, kind, path = sys.argv[1:4]
    checker = Checker(load_keys(keys_file))
    root = ET.parse(path).getroot()
    if root.tag != "cereal" or [c.tag for c in root] != ["value0"]:
        checker.fail("root", f"{root.tag} with {[c.tag for c in root]}")
    else:
        getattr(checker, kind)(root[0])

    # Only the containers carry a size attribute, only strings with outer whitespace carry xml:space.
    for element in root.iter():
        attributes = dict(element.attrib)
        if element in checker.sized:
            attributes.pop("size", None)
        if attributes.get(XML_SPACE) == "preserve" and element.text and element.text != element.text.strip():
            attributes.pop(XML_SPACE)
        if attributes:
            checker.fail(element.tag, f"unexpected attributes {attributes}")

    for check in sys.argv[4:]:
        target, expected = check.split("=", 1)
        element_path, _, attribute = target.partition("@")
        element = root.find(element_path)
        if element is None:
            checker.fail(element_path, "missing")
        elif attribute:
            name = XML_SPACE if attribute == "xml:space" else attribute
            if element.attrib.get(name) != expected:
                checker.fail(target, f"{element.attrib.get(name)!r} != {expected!r}")
        elif (element.text or "") != expected:
            checker.fail(element_path, f"text {element.text!r} != {expected!r}")

    for error in checker.errors:
        print(error)
    return 1 if checker.errors else 0


if __name__ == "__main__":
    sys.exit(main())
