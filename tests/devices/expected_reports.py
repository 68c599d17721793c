"""Prints the output reports the device exchanges must write, one "name<TAB>hex" line each.

Each report is the report id, then the payload, zero-padded to the receiving device's output-report
length. Payloads follow the protocol tables: report 9 set [code, sub, data...] and get [code, 1, sub]
packets of the device's packet size (27 or 36), the 16-byte report-1 commands, the 8-byte 'Q', the
62-byte report-15 query, the 27-byte parameter and 28-byte processing requests."""


def report(report_id, payload, output_length):
    data = bytes([report_id]) + bytes(payload)
    assert len(data) <= output_length
    return data + bytes(output_length - len(data))


def packet(size, *head):
    return list(head) + [0] * (size - len(head))


def text(s):
    return list(s.encode("utf-8"))


WIRELESS_36 = 37  # output-report lengths of the scripted devices
WIRELESS_27 = 28
LONG = 65
TWO_INPUT = 33

name_field = text("Löwe ÄB") + [0] * (22 - len(text("Löwe ÄB")))

cases = [
    ("set at 36", report(9, packet(36, 6, 0, 7), WIRELESS_36)),
    ("set at 27", report(9, packet(27, 1, 0, 0x78, 0x56, 0x34, 0x12), WIRELESS_27)),
    ("get at 36", report(9, packet(36, 20, 1, 0), WIRELESS_36)),
    ("get at 27", report(9, packet(27, 12, 1, 0), WIRELESS_27)),
    ("relayed set", report(9, packet(36, 13 + 1, 24, 5), WIRELESS_36)),
    ("direct byte", report(9, packet(36, 7, 0, 1), WIRELESS_36)),
    ("name write", report(9, packet(36, 15, 0, *name_field), WIRELESS_36)),
    ("Q", report(1, [0x51] + [0] * 7, LONG)),
    ("volume serial", report(15, packet(62, 0x00, 0x01), LONG)),
    ("U", report(1, packet(16, 0x55, 1 + 1), WIRELESS_36)),
    ("raw report 1", report(1, packet(16, ord("M"), 3), WIRELESS_36)),
    ("B", report(1, packet(16, ord("B")), WIRELESS_36)),
    ("Y flag true", report(1, packet(16, ord("Y"), 0), WIRELESS_36)),
    ("Y flag false", report(1, packet(16, ord("Y"), 1), WIRELESS_36)),
    ("N flag true", report(1, packet(16, ord("N"), 0), WIRELESS_36)),
    ("N flag false", report(1, packet(16, ord("N"), 1), WIRELESS_36)),
    ("battery at 27", report(9, packet(36, 0x00, 0x01), WIRELESS_36)),
    ("parameter set on 8", report(8, packet(27, 12, 0, 3), LONG)),
    ("parameter get on 8", report(8, packet(27, 12, 1, 0), LONG)),
    ("parameter set on 10", report(10, packet(27, 5, 0, 1), TWO_INPUT)),
    ("parameter get on 10", report(10, packet(27, 5, 1, 0), TWO_INPUT)),
    # channel 0 exciter: block id 0 * 4 + 2; channel 1 noise gate: 1 * 4 + 1, field 3, two value bytes
    ("processing get block on 4", report(4, packet(28, 0 * 4 + 2, 1), LONG)),
    ("processing set field on 6", report(6, packet(28, 1 * 4 + 1, 2, 3, 0x10, 0x20), TWO_INPUT)),
]

for name, data in cases:
    print(name + "\t" + data.hex())
