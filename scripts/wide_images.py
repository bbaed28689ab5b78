#!/usr/bin/env python3
"""Writes one small Intel HEX test image per 8-bit-command family.

gpasm 1.4 knows none of these parts, so the images are laid out here as
the assemblers lay them out. PIC16 parts: program words little-endian at
twice the word address, user IDs at 0x10000, the five configuration words
at 0x1000E (16-bit values with bits 15:14 set, which the chip masks to 14
bits), EEPROM a byte per word at 0x1E000 with the high byte 0. PIC18-Q
parts: byte addresses as the chip has them (user IDs 0x200000,
configuration 0x300000, EEPROM 0x310000 on the Q10, 0x380000 on the
Q43/Q84). Configuration cells the chip has not are left out.

Usage: wide_images.py [-o DIR]   (default: tests/data/wide)
"""
import argparse
import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (file, part, program words, EEPROM bytes, configuration masks)
PIC16 = [
    ("16f18877.hex", 0x8000, 256, [0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003]),
    ("16f15355.hex", 0x2000, 0, [0x2977, 0x3EE3, 0x3F7F, 0x2B9F, 0x0001]),
    ("16f15276.hex", 0x4000, 0, [0x1133, 0x3ADF, 0x0000, 0x2B9F, 0x0001]),
    ("16f17146.hex", 0x4000, 256, [0x3977, 0x3FE7, 0x3F7F, 0x2F9F, 0x0003]),
]
# (file, program bytes, EEPROM base, EEPROM bytes, configuration masks)
PIC18Q = [
    ("18f47q10.hex", 0x20000, 0x310000, 1024,
     [0x77, 0x29, 0xE3, 0xBF, 0x7F, 0x3F, 0xFF, 0x37, 0x03, 0x00, 0xFF, 0x02]),
    ("18f47q43.hex", 0x20000, 0x380000, 1024, [0x77, 0x29, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x00, 0x01]),
    ("18f47q84.hex", 0x20000, 0x380000, 1024,
     [0x77, 0xFB, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x33, 0x01] + [0xFF] * 25),
]


def records(data):
    """Intel HEX text of `data` (address -> byte), 16 bytes a record at most."""
    out, upper = [], None
    addrs = sorted(data)
    i = 0
    while i < len(addrs):
        start = addrs[i]
        if start >> 16 != upper:
            upper = start >> 16
            body = [2, 0, 0, 4, upper >> 8, upper & 0xFF]
            out.append(line(body))
        run = [data[start]]
        while (i + len(run) < len(addrs) and addrs[i + len(run)] == start + len(run) and len(run) < 16
               and (start + len(run)) >> 16 == upper):
            run.append(data[start + len(run)])
        body = [len(run), (start >> 8) & 0xFF, start & 0xFF, 0] + run
        out.append(line(body))
        i += len(run)
    out.append(":00000001FF")
    return "\n".join(out) + "\n"


def line(body):
    return ":" + "".join(f"{b:02X}" for b in body) + f"{(-sum(body)) & 0xFF:02X}"


def word(data, addr, value):
    data[addr] = value & 0xFF
    data[addr + 1] = (value >> 8) & 0xFF


def pic16(words, eeprom, masks):
    data = {}
    # A few words at each end of program memory.
    for k, v in enumerate([0x3180, 0x2803, 0x0064, 0x3FFE]):
        word(data, 2 * k, v)
    for k, v in enumerate([0x0123, 0x2ABC]):
        word(data, 2 * (words - 2 + k), v)
    for k in range(4):
        word(data, 0x10000 + 2 * k, 0x0001 + k)
    for k, m in enumerate(masks):
        if m == 0:
            continue  # a word the chip has not
        # CONFIG2's lowest implemented bit cleared, the rest set (bits 15:14 too).
        value = 0xFFFF & ~(m & -m) if k == 1 else 0xFFFF
        word(data, 0x1000E + 2 * k, value)
    for k in range(min(eeprom, 4)):
        word(data, 0x1E000 + 2 * k, 0x10 + k)
    return data


def pic18q(size, eeprom_base, eeprom, masks):
    data = {}
    for k, v in enumerate([0xEF, 0x02, 0xF0, 0x00, 0x12, 0x34]):
        data[k] = v
    data[size - 2] = 0x56
    data[size - 1] = 0x78
    for k in range(4):
        data[0x200000 + k] = 0xA0 + k
    for k, m in enumerate(masks):
        if m == 0:
            continue
        data[0x300000 + k] = (0xFF & ~(m & -m)) if k == 0 else 0xFF
    for k in range(min(eeprom, 4)):
        data[eeprom_base + k] = 0x20 + k
    return data


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("-o", "--out", default=os.path.join(REPO, "tests/data/wide"))
    args = p.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    images = [(f, pic16(w, e, m)) for f, w, e, m in PIC16] + [(f, pic18q(s, b, e, m)) for f, s, b, e, m in PIC18Q]
    for name, data in images:
        with open(os.path.join(args.out, name), "w", encoding="ascii", newline="\r\n") as f:
            f.write(records(data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
