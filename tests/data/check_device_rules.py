#!/usr/bin/env python3
"""Checks the shipped devices.xml against the rules its readers rely on but do not check.

    check_device_rules.py DEVICES_XML

The core reads the file without entity decoding and trusts its numbers; the fuse editor raises
when a default matches no value, turns a chip value that no option of a list covers into the
first option and would let the user lock a chip out over ISP if the
dangerous fields were not disabled. Every broken rule is printed; the exit code is 1 if any.
"""

import re
import sys
import xml.etree.ElementTree as ET

LOCKOUT_FIELDS = {"SPIEN", "RSTDISBL", "DWEN"}
FUSE_LABELS = ["LOW", "HIGH", "EXTENDED"]

# Datasheet facts, written down independently of the generator's sources.
DATASHEET = {
    # name: (signature, flash, page, eeprom, paged, fuse defaults, lock default, RDY/BSY poll)
    "ATmega328P": ((0x1E, 0x95, 0x0F), 32768, 128, 1024, True, [0x62, 0xD9, 0xFF], 0xFF, True),
    "ATtiny85": ((0x1E, 0x93, 0x0B), 8192, 64, 512, True, [0x62, 0xDF, 0xFF], 0xFF, True),
    "ATmega2560": ((0x1E, 0x98, 0x01), 262144, 256, 4096, True, [0x62, 0x99, 0xFF], 0xFF, True),
    "ATmega8": ((0x1E, 0x93, 0x07), 8192, 64, 512, True, [0xE1, 0xD9], 0xFF, False),
    "ATtiny13A": ((0x1E, 0x90, 0x07), 1024, 32, 64, True, [0x6A, 0xFF], 0xFF, True),
    "ATtiny12": ((0x1E, 0x90, 0x05), 1024, None, 64, False, [0x52], 0xFF, False),
    "ATtiny15": ((0x1E, 0x90, 0x06), 1024, None, 64, False, [0x5C], 0xFF, False),
    "ATtiny48": ((0x1E, 0x92, 0x09), 4096, 64, 64, True, [0x6E, 0xDF, 0xFF], 0xFF, True),
    "ATtiny4313": ((0x1E, 0x92, 0x0D), 4096, 64, 256, True, [0x64, 0xDF, 0xFF], 0xFF, True),
}

# Integer text as the core reads it: blanks, a sign, then decimal digits or hexadecimal ones
# after $, 0x, 0X, x or X.
_INTEGER = re.compile(r"^ *([+-]?)(?:(\$|0x|0X|x|X)([0-9A-Fa-f]+)|([0-9]+))$")


class Checker:
    def __init__(self):
        self.problems = []

    def expect(self, condition, where, message):
        if not condition:
            self.problems.append(f"{where}: {message}")
        return condition

    def integer(self, text, where, low=0, high=255):
        match = _INTEGER.match(text or "")
        if not self.expect(match, where, f"{text!r} is not integer text"):
            return None
        sign, prefix, hex_digits, decimal_digits = match.groups()
        value = int(hex_digits, 16) if prefix else int(decimal_digits)
        value = -value if sign == "-" else value
        self.expect(low <= value <= high, where, f"{value} is outside {low}..{high}")
        return value


def normalized(pattern):
    return "".join("0" if c in "xXoO" else c for c in pattern if c in "01iIxXoO")


def check_pattern(c, pattern, kind, where):
    if not c.expect(pattern is not None, where, f"no {kind} attribute"):
        return
    bits = normalized(pattern)
    c.expect(len(bits) == 32 and len(pattern.replace(" ", "")) == 32, where,
             f"{kind} pattern {pattern!r} does not hold exactly 32 bit characters")
    c.expect(set(pattern.replace(" ", "")) <= set("01ixo"), where,
             f"{kind} pattern {pattern!r} holds other characters than 0 1 i x o")
    if kind == "READ":
        c.expect("i" not in pattern and "o" in pattern[-9:], where,
                 f"READ pattern {pattern!r} must answer in its last byte and take no data")
    else:
        c.expect("o" not in pattern and "i" not in bits[:24] and "i" in bits[24:], where,
                 f"WRITE pattern {pattern!r} must carry its data in the last byte only")


def check_bits_travel(c, read, write, owned, where):
    """The bits the fields own must reach the chip in the write and come back in the read."""
    read_data, write_data = read.replace(" ", "")[24:32], write.replace(" ", "")[24:32]
    for bit in range(8):
        if owned & (0x80 >> bit) and (read_data[bit:bit + 1] != "o" or write_data[bit:bit + 1] != "i"):
            c.expect(False, where, f"field bit {7 - bit} is not carried by READ/WRITE")


def check_field(c, field, default, where, is_fuse, owned):
    name = field.findtext("NAME")
    where = f"{where} field {name}"
    c.expect(name and list(field)[0].tag == "NAME", where, "NAME missing or not first")
    control = field.findtext("CONTROL_TYPE")
    c.expect(control in ("COMBO", "CHECK"), where, f"CONTROL_TYPE {control!r}")
    mask = c.integer(field.findtext("MASK"), where + " MASK", 1, 255)
    if mask is None:
        return owned
    c.expect(not owned & mask, where, f"mask 0x{mask:02X} overlaps another field of the byte")
    disabled = field.find("DISABLED") is not None
    if is_fuse:
        c.expect(disabled == (name in LOCKOUT_FIELDS), where,
                 "DISABLED must be set exactly on SPIEN, RSTDISBL and DWEN")
    if control == "CHECK":
        c.expect(field.find("VALUES") is None, where, "a CHECK field with VALUES")
    elif control == "COMBO":
        entries = list(field.find("VALUES")) if field.find("VALUES") is not None else []
        c.expect(entries, where, "a COMBO field without values")
        seen = set()
        for entry in entries:
            v = c.integer(entry.get("V"), where + " V")
            text = entry.get("TEXT")
            c.expect(text, where, f"value {entry.get('V')} without TEXT")
            if v is None:
                continue
            c.expect(not v & ~mask & 0xFF, where, f"V 0x{v:02X} outside mask 0x{mask:02X}")
            c.expect(v not in seen, where, f"V 0x{v:02X} listed twice")
            seen.add(v)
        if default is not None:
            c.expect(default & mask in seen, where,
                     f"factory state 0x{default & mask:02X} is not among the values")
        # The editor shows a chip value no option covers as its first option, and writing that
        # back would change the chip behind the user's back.
        missing = (1 << bin(mask).count("1")) - len(seen)
        c.expect(missing <= 0, where,
                 f"{missing} combination(s) of mask 0x{mask:02X} have no value")
    return owned | mask


def check_device(c, device, index):
    children = list(device)
    name = device.findtext("NAME")
    where = name or f"device {index}"
    c.expect(children and children[0].tag == "NAME" and name, where, "NAME missing or not first")
    signature = tuple(c.integer(device.findtext(f"SIGNATURE/BYTE{i}"), f"{where} BYTE{i}")
                      for i in (1, 2, 3))
    paged = device.findtext("FLASH_PAGED")
    c.expect(paged in ("0", "1"), where, f"FLASH_PAGED {paged!r}")
    flash = c.integer(device.findtext("FLASH_MEMORY_SIZE"), where + " flash", 1, 0x80000)
    page = c.integer(device.findtext("FLASH_PAGE_SIZE"), where + " page", 1, 1024)
    c.integer(device.findtext("EEPROM_MEMORY_SIZE"), where + " EEPROM", 0, 0x80000)
    if paged == "1" and flash and page:
        c.expect(page & (page - 1) == 0 and flash % page == 0, where,
                 f"page size {page} does not divide flash {flash} in whole pages")
    poll = device.find("POLL_RDY")
    c.expect(poll is None or (not list(poll) and not (poll.text or "").strip()), where,
             "POLL_RDY must be an empty flag")

    fuses = device.find("FUSEBITS")
    defaults = []
    if fuses is not None:
        c.expect(1 <= len(fuses) <= 3, where, f"{len(fuses)} fuse bytes")
        c.expect([f.tag for f in fuses] == FUSE_LABELS[:len(fuses)], where,
                 "fuse bytes must be LOW, HIGH, EXTENDED in this order")
        for fuse in fuses:
            fwhere = f"{where} {fuse.tag}"
            check_pattern(c, fuse.get("READ"), "READ", fwhere)
            check_pattern(c, fuse.get("WRITE"), "WRITE", fwhere)
            default = c.integer(fuse.get("DEFAULT"), fwhere + " DEFAULT")
            defaults.append(default)
            owned = 0
            for field in fuse:
                owned = check_field(c, field, default, fwhere, True, owned)
            check_bits_travel(c, fuse.get("READ") or "", fuse.get("WRITE") or "", owned, fwhere)
    lock = device.find("LOCKBITS")
    lock_default = None
    if c.expect(lock is not None, where, "LOCKBITS missing"):
        lock_default = c.integer(lock.get("DEFAULT"), where + " LOCKBITS DEFAULT")
        owned = 0
        for field in lock:
            owned = check_field(c, field, lock_default, where + " LOCKBITS", False, owned)
    return name, signature, paged == "1", flash, page, defaults, lock_default, device


def check_datasheet(c, name, facts, found):
    signature, flash, page, eeprom, paged, fuse_defaults, lock_default, poll = facts
    got_sig, got_paged, got_flash, got_page, got_fuses, got_lock, device = found
    c.expect(got_sig == signature, name, f"signature {got_sig} is not {signature}")
    c.expect(got_flash == flash, name, f"flash {got_flash} is not {flash}")
    c.expect(got_paged == paged, name, f"paged {got_paged} is not {paged}")
    if page is not None:
        c.expect(got_page == page, name, f"page size {got_page} is not {page}")
    eeprom_text = device.findtext("EEPROM_MEMORY_SIZE")
    c.expect(eeprom_text == str(eeprom), name, f"EEPROM {eeprom_text} is not {eeprom}")
    c.expect(got_fuses == fuse_defaults, name, f"fuse defaults {got_fuses} are not {fuse_defaults}")
    c.expect(got_lock == lock_default, name, f"lock default {got_lock} is not {lock_default}")
    got_poll = device.find("POLL_RDY") is not None
    c.expect(got_poll == poll, name, f"POLL_RDY {got_poll} is not {poll}")


def check_file(path, min_devices=155):
    c = Checker()
    with open(path, "rb") as raw_file:
        raw = raw_file.read()
    c.expect(raw.startswith(b'<?xml version="1.0"'), path, "does not begin with the XML declaration")
    c.expect(b"&" not in raw, path, "holds '&': the core does not decode entities")
    c.expect(not re.search(rb"[^\x20-\x7e\n]", raw), path,
             "holds characters other than printable ASCII and line ends")
    root = ET.fromstring(raw)
    devices = list(root)
    c.expect(len(devices) >= min_devices, path, f"only {len(devices)} devices")

    names = {}
    first_by_signature = {}
    for index, device in enumerate(devices):
        name, signature, *rest = check_device(c, device, index)
        if name is None:
            continue
        c.expect(name.upper() not in names, name, "name given twice (letter case ignored)")
        names[name.upper()] = (signature, *rest)
        first = first_by_signature.setdefault(signature, name)
        c.expect((len(first), first) <= (len(name), name), name,
                 f"shares its signature with {first} but is shorter: the generic part must "
                 f"come first")
    for name, facts in DATASHEET.items():
        if c.expect(name.upper() in names, name, "missing"):
            check_datasheet(c, name, facts, names[name.upper()])
    return c.problems


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check_file(argv[1])
    for problem in problems:
        print(problem)
    print(f"{len(problems)} problem(s) in {argv[1]}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
