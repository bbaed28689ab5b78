#!/usr/bin/env python3
"""Writes src/device/config_fields_table.inc, the configuration fields of every
device of the device table, from gputils' device headers (p<device>.inc).

    scripts/config_fields.py [--headers DIR] [--devices FILE] [--meanings FILE] [-o FILE]

The defaults are gputils' header directory, src/device/device.h (the devices
are the names of its kDevices rows), scripts/config_fields_meanings.tsv and
src/device/config_fields_table.inc; "-o -" writes to standard output.

From a header it takes only facts: the names and values of the "CONFIG
Options" section (or "CONFIG1 Options" and "CONFIG2 Options", each at the
address of its _CONFIG symbol; a baseline part's 12-bit word at 0xFFF is kept
at 0x2007, where the image has it). Blank lines separate a section's fields; a
value's first name is the FIELD_VALUE form, the others are its aliases; a
field's mask is the bits in which its values differ. A PIC18F header has a
section per configuration byte ("CONFIG1L Options" ... "CONFIG7H Options", at
0x300000-0x30000D), its names ending in the byte's suffix (_FOSC_HS_1H), which
is dropped; a byte without a section is one the part lacks, and gets no
fields (gpasm writes nothing there). A section that is one run
of names without a common field prefix (the 16C84's) takes each name's field
and value from the newer headers, where the same name stands beside a
FIELD_VALUE one; where they disagree on the value, or a name stands in no newer
header, the name itself gives them (_X_OSC: FOSC=X; _F_V: F=V). The older
PIC18F headers' runs (_HS_OSC_1H) are read by their names alone, the
oscillator field being OSC there, as in the newer PIC18F headers.
"""

import argparse
import collections
import os
import re
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FULL = 0x3FFF
# The baseline parts' configuration word: the headers put it at 0xFFF, the
# image keeps it at 0x2007; 12 bits.
BASELINE_CONFIG = 0xFFF
FULL12 = 0x0FFF

# A device without a header of its own: the header of the part whose
# configuration word it shares.
HEADER_OF = {"PIC16C83": "16c84"}

DEFINE = re.compile(r"^\s*(_?[A-Za-z0-9_]+)\s+EQU\s+H'([0-9A-Fa-f]+)'")
SECTION = re.compile(r"^;-----\s*(\S+)\s+Options")
DEVICE_ROW = re.compile(r'"(PIC1[0-9A-Z]+)"')
PIC18_SECTION = re.compile(r"^CONFIG([1-7])([LH])$")
PIC18_CONFIG = 0x300000
PIC18_BYTES = 14
FULL8 = 0xFF


class Failure(Exception):
    pass


# Devices gputils 1.4 has no header for: no fields until one is installed
# (they are then read like the others).
NO_HEADER = {"PIC16F18313", "PIC16F18323", "PIC16F18324", "PIC16F18344", "PIC16F18325", "PIC16F18345"}


def devices_of(path):
    """The device names of kDevices, in its order."""
    names, inside = [], False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "kDevices" in line and "=" in line:
                inside = True
            elif inside and line.lstrip().startswith(("}};", "};")):
                break
            elif inside and not line.lstrip().startswith("//"):
                m = DEVICE_ROW.search(line)
                # The 8-bit-command parts have no gputils 1.4 header: their
                # configuration is shown raw.
                if m and "Family::Wide" not in line and "Family::Pic18Q" not in line:
                    names.append(m.group(1))
    if not names:
        raise Failure(f"{path}: no kDevices rows")
    return names


def header_path(headers, device):
    return os.path.join(headers, "p" + HEADER_OF.get(device, device[3:].lower()) + ".inc")


def norm(name):
    return name.lstrip("_").upper()


def read_sections(path):
    """{address: [group, ...]}, a group being [(name, value), ...] in the
    header's order."""
    symbols, sections, current = {}, [], None
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = SECTION.match(line)
            if m:
                current = (m.group(1), [[]])
                sections.append(current)
                continue
            if line.startswith(";-----"):
                current = None
            m = DEFINE.match(line)
            if m:
                name, value = m.group(1), int(m.group(2), 16)
                if current is None:
                    symbols[norm(name)] = value
                else:
                    current[1][-1].append((norm(name), value))
            elif current is not None and not line.strip():
                if current[1][-1]:
                    current[1].append([])
    words = {}
    # The 16F1xxx headers give 16-bit words; the chip keeps 14 bits.
    sections = [(name, [[(n, v & FULL) for n, v in g] for g in groups]) for name, groups in sections]
    for name, groups in sections:
        address = symbols.get(norm(name))
        full = FULL
        if address == BASELINE_CONFIG:
            address, full = 0x2007, FULL12
        if address not in (0x2007, 0x2008, 0x8007, 0x8008):
            raise Failure(f"{path}: section {name} at no configuration word ({address})")
        words[address] = ([g for g in groups if g], full)
    return words


def read_pic18_sections(path):
    """{byte offset from 0x300000: [group, ...]} of a PIC18F header, the
    byte's suffix dropped from every name."""
    symbols, sections, current = {}, [], None
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = SECTION.match(line)
            if m:
                reg = PIC18_SECTION.match(m.group(1))
                if reg is None:
                    raise Failure(f"{path}: section {m.group(1)} is no PIC18F configuration byte")
                current = (m.group(1), "_" + reg.group(1) + reg.group(2), [[]])
                sections.append(current)
                continue
            if line.startswith(";-----"):
                current = None
            m = DEFINE.match(line)
            if m:
                name, value = norm(m.group(1)), int(m.group(2), 16)
                if current is None:
                    symbols[name] = value
                else:
                    if name.endswith(current[1]):
                        name = name[: -len(current[1])]
                    group = current[2][-1]
                    if (name, value) not in group:
                        group.append((name, value))
            elif current is not None and not line.strip():
                if current[2][-1]:
                    current[2].append([])
    out = {}
    for name, _, groups in sections:
        address = symbols.get(name)
        if address is None or not PIC18_CONFIG <= address < PIC18_CONFIG + PIC18_BYTES:
            raise Failure(f"{path}: section {name} at no configuration byte ({address})")
        out[address - PIC18_CONFIG] = [g for g in groups if g]
    return out


def common_prefix(names):
    """The longest run of whole '_' parts every name starts with, leaving each
    name a nonempty rest; '' for none."""
    parts = [n.split("_") for n in names]
    shortest = min(len(p) for p in parts)
    k = 0
    while k < shortest - 1 and all(p[k] == parts[0][k] for p in parts):
        k += 1
    return "_".join(parts[0][:k])


def values_of(group):
    """[(value, [names])] in the order of first appearance."""
    by_value = collections.OrderedDict()
    for name, value in group:
        names = by_value.setdefault(value, [])
        if name not in names:
            names.append(name)
    return list(by_value.items())


def field_of_group(group):
    """(field, [(value name, word value, [aliases])]) of a FIELD_VALUE group,
    or None when its first names share no field."""
    values = values_of(group)
    if len(values) < 2:
        return None
    field = common_prefix([names[0] for _, names in values])
    if not field:
        return None
    return field, [(names[0][len(field) + 1:], value, names[1:]) for value, names in values]


def learn_names(parsed):
    """{alias: {(field, value name)}} from every FIELD_VALUE group."""
    known = collections.defaultdict(set)
    for words in parsed.values():
        for groups, full in words.values():
            if full != FULL:
                continue  # the 12-bit parts' names (_WDT_ON) are their own: the 16C84's stay as they were
            for group in groups:
                f = field_of_group(group)
                if f is None:
                    continue
                field, values = f
                for vname, _, aliases in values:
                    for a in aliases + [field + "_" + vname]:
                        known[a].add((field, vname))
    return known


def split_legacy(name, known, osc="FOSC"):
    """(field, value name) of a name of a section without FIELD_VALUE groups;
    `osc` names the field of the _X_OSC names."""
    seen = known.get(name, set())
    fields = {f for f, _ in seen}
    if len(fields) == 1:
        field = fields.pop()
        values = {v for _, v in seen}
        if len(values) == 1:
            return field, values.pop()
        return field, name[: -len("_OSC")] if name.endswith("_OSC") else name.split("_", 1)[-1]
    if name.endswith("_OSC"):
        return osc, name[: -len("_OSC")]
    if "_" not in name:
        raise Failure(f"cannot split {name} into a field and a value")
    return tuple(name.split("_", 1))


def legacy_fields(group, known, osc="FOSC"):
    """[(field, [(value name, value, [aliases])])] of a run of names without a
    common field prefix."""
    fields = collections.OrderedDict()
    for name, value in group:
        field, vname = split_legacy(name, known, osc)
        values = fields.setdefault(field, collections.OrderedDict())
        entry = values.setdefault(value, [vname, []])
        canonical = field + "_" + entry[0]
        if name != canonical and name not in entry[1]:
            entry[1].append(name)
    return [(f, [(v[0], value, v[1]) for value, v in vs.items()]) for f, vs in fields.items()]


def make_word(device, address, groups, known, full=FULL):
    """[{name, mask, values: [(name, bits, aliases)]}] of one configuration word
    (a PIC18F's byte when `full` is FULL8: its names alone split its runs)."""
    raw = []
    for group in groups:
        f = field_of_group(group)
        if f:
            raw.append(f)
        elif full == FULL8:
            raw.extend(legacy_fields(group, {}, "OSC"))
        else:
            raw.extend(legacy_fields(group, known))
    fields, used, names = [], 0, set()
    for field, values in raw:
        if len(values) == 1 and values[0][1] == full:
            continue  # the only option, kept for old sources (10F200 _OSC_IntRC): no bits
        mask = 0
        for _, value, _ in values:
            mask |= value ^ values[0][1]
        where = f"{device} {address:04X} {field}"
        twin = next((f for f in fields if f["mask"] == mask and
                     sorted(b for _, b, _ in f["values"]) == sorted(v & mask for _, v, _ in values)), None)
        if twin is not None:
            # The same field once more under another name (10F220 _IOFSCS_): aliases.
            for vname, value, aliases in values:
                for v in twin["values"]:
                    if v[1] == value & mask:
                        v[2].extend([field + "_" + vname] + aliases)
            continue
        if mask == 0 or mask & used:
            raise Failure(f"{where}: mask {mask:04X} empty or overlapping another field")
        for vname, value, _ in values:
            if value | mask != full:
                raise Failure(f"{where}_{vname}: {value:04X} clears bits outside the field")
        if field in names:
            raise Failure(f"{where}: field named twice")
        used |= mask
        names.add(field)
        fields.append({"name": field, "mask": mask,
                       "values": [(v, value & mask, a) for v, value, a in values]})
    return fields


def read_meanings(path):
    """{(field, value or ''): (en, ru)}."""
    meanings = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) != 4 or not cols[2] or not cols[3]:
                raise Failure(f"{path}:{n}: want FIELD, VALUE (or -), English, Russian, tab-separated")
            key = (cols[0], "" if cols[1] == "-" else cols[1])
            if key in meanings:
                raise Failure(f"{path}:{n}: {cols[0]} {cols[1]} given twice")
            meanings[key] = (cols[2], cols[3])
    return meanings


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def meaning_of(meanings):
    def meaning(field, value=""):
        if (field, value) not in meanings:
            raise Failure(f"no meaning for {field} {value or '-'}: add it to the meanings file")
        en, ru = meanings[(field, value)]
        return f"{c_string(en)}, {c_string(ru)}"
    return meaning


def emit_fields(out, word, fields, meaning, digits=4):
    """The value arrays and the field array named `word`."""
    for field in fields:
        vals = field["values"]
        out.append(f"constexpr std::array<ConfigValue, {len(vals)}> {word}_{field['name']}{{{{")
        for vname, bits, aliases in vals:
            out.append(f"    {{{c_string(vname)}, 0x{bits:0{digits}X}, {c_string(' '.join(aliases))}, "
                       f"{meaning(field['name'], vname)}}},")
        out.append("}};")
    out.append(f"constexpr std::array<ConfigField, {len(fields)}> {word}{{{{")
    for field in fields:
        out.append(f"    {{{c_string(field['name'])}, 0x{field['mask']:0{digits}X}, "
                   f"{meaning(field['name'])}, {word}_{field['name']}}},")
    out.append("}};")
    out.append("")


def emit_pic18(devices, tables, meanings):
    """The PIC18F block: each device's fourteen configuration bytes. A
    PIC18F's own meaning (18:FIELD) goes before a mid-range one."""
    own = {(f[3:], v): m for (f, v), m in meanings.items() if f.startswith("18:")}
    meaning = meaning_of({**meanings, **own})
    out, rows = ["// The PIC18F parts: fields of the configuration bytes at 0x300000-0x30000D.", ""], []
    for device in devices:
        spans = []
        for k in range(PIC18_BYTES):
            fields = tables[device].get(k, [])
            if not fields:
                spans.append("{}")
                continue
            word = f"k{device[3:]}_{PIC18_CONFIG + k:06X}"
            emit_fields(out, word, fields, meaning, 2)
            spans.append(word)
        rows.append(f"    {{{c_string(device)}, {{{{{', '.join(spans)}}}}}}},")
    out.append(f"constexpr std::array<Pic18ConfigDevice, {len(devices)}> kPic18ConfigDevices{{{{")
    out.extend(rows)
    out.append("}};")
    return out


def emit(devices, tables, meanings, pic18=(), pic18_tables=None):
    meaning = meaning_of(meanings)

    out = ["// The configuration fields of every device, from gputils' device headers.",
           "// Written by scripts/config_fields.py: do not edit, run it again.",
           "// clang-format off", ""]
    rows = []
    for device in devices:
        ident = device[3:]
        spans = []
        enhanced = any(a >= 0x8000 for a in tables[device])
        for address in (0x8007, 0x8008) if enhanced else (0x2007, 0x2008):
            fields = tables[device].get(address, [])
            if not fields:
                spans.append("{}")
                continue
            word = f"k{ident}_{address:04X}"
            emit_fields(out, word, fields, meaning)
            spans.append(word)
        words = "{}" if spans == ["{}", "{}"] else f"{{{spans[0]}, {spans[1]}}}"
        rows.append(f"    {{{c_string(device)}, {words}}},")
    out.append(f"constexpr std::array<ConfigDevice, {len(devices)}> kConfigDevices{{{{")
    out.extend(rows)
    out.append("}};")
    if pic18:
        out.append("")
        out.extend(emit_pic18(pic18, pic18_tables, meanings))
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--headers", default="/usr/share/gputils/header")
    p.add_argument("--devices", default=os.path.join(REPO, "src/device/device.h"))
    p.add_argument("--meanings", default=os.path.join(REPO, "scripts/config_fields_meanings.tsv"))
    p.add_argument("-o", "--output", default=os.path.join(REPO, "src/device/config_fields_table.inc"))
    args = p.parse_args()
    try:
        rows = devices_of(args.devices)
        devices = [d for d in rows if not d.startswith("PIC18")]
        pic18 = [d for d in rows if d.startswith("PIC18")]
        parsed = {}
        for d in devices:
            path = header_path(args.headers, d)
            if d in NO_HEADER and not os.path.exists(path):
                parsed[d] = {}
                continue
            if not os.path.exists(path):
                raise Failure(f"{path}: missing (gputils installed?)")
            parsed[d] = read_sections(path)
        known = learn_names(parsed)
        tables = {d: {a: make_word(d, a, g, known, full) for a, (g, full) in words.items()}
                  for d, words in parsed.items()}
        pic18_tables = {}
        for d in pic18:
            path = header_path(args.headers, d)
            if not os.path.exists(path):
                raise Failure(f"{path}: missing (gputils installed?)")
            pic18_tables[d] = {k: make_word(d, PIC18_CONFIG + k, g, known, FULL8)
                               for k, g in read_pic18_sections(path).items()}
        text = emit(devices, tables, read_meanings(args.meanings), pic18, pic18_tables)
    except (Failure, OSError) as e:
        print(f"config_fields.py: {e}", file=sys.stderr)
        return 1
    if args.output == "-":
        sys.stdout.write(text)
    else:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
