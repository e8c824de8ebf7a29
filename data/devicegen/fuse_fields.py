"""Turns ATDF bit fields into the editor's field descriptions (COMBO or CHECK).

A field with a value group becomes a COMBO whose values sit at the field's place in the byte.
A single-bit field without one becomes a CHECK. A multi-bit field without one becomes a COMBO
listing every bit combination, so that any chip value can be shown and written back unchanged
(a CHECK would force all its bits to the same state). For the same reason a value group that
leaves combinations out gains a "Reserved (0xNN)" option for each of them: a chip holding such
a value must read back as itself, never as another setting the user did not choose.
"""

from dataclasses import dataclass, field
import re


class FieldError(Exception):
    """A field cannot be described so that the editor can be built from it."""


# Fields whose change over ISP can lock the programmer out of the chip: no SPI programming
# (SPIEN), no reset pin (RSTDISBL), or the reset pin taken over by debugWIRE (DWEN).
LOCKOUT_FIELDS = frozenset({"SPIEN", "RSTDISBL", "DWEN"})


@dataclass
class FieldValue:
    v: int
    text: str


@dataclass
class EditorField:
    name: str
    control: str          # "COMBO" or "CHECK"
    mask: int
    disabled: bool = False
    values: list = field(default_factory=list)   # FieldValue, for COMBO


def clean_text(text):
    """A caption made safe for a file read without entity decoding: no &, <, > or "."""
    text = text.replace("&", " and ").replace("<", "").replace(">", "").replace('"', "'")
    text = re.sub(r"\s+", " ", text).strip()
    if not all(" " <= ch <= "~" for ch in text):
        raise FieldError(f"caption {text!r} holds characters outside printable ASCII")
    return text


def _lowest_bit(mask):
    return (mask & -mask).bit_length() - 1


def _all_combinations(mask):
    """Every value of the bits in mask, each at its place in the byte, ascending."""
    bits = [1 << b for b in range(8) if mask & (1 << b)]
    combos = []
    for n in range(1 << len(bits)):
        combos.append(sum(bit for i, bit in enumerate(bits) if n & (1 << i)))
    return sorted(combos)


def editor_field(bitfield, factory_byte, is_fuse):
    """The editor's description of one ATDF bit field of a byte whose factory value is given."""
    mask = bitfield.mask
    where = bitfield.name
    if not 0 < mask <= 0xFF:
        raise FieldError(f"{where}: mask 0x{mask:X} is not within one byte")
    disabled = is_fuse and bitfield.name in LOCKOUT_FIELDS

    if bitfield.values is None and bin(mask).count("1") == 1:
        return EditorField(bitfield.name, "CHECK", mask, disabled)

    if bitfield.values is None:
        values = [FieldValue(v, f"Bits 0x{v:02X}") for v in _all_combinations(mask)]
    else:
        shift = _lowest_bit(mask)
        values = []
        for raw, caption in bitfield.values:
            v = raw << shift
            if v & ~mask & 0xFF or v > 0xFF:
                raise FieldError(f"{where}: value 0x{raw:X} does not fit mask 0x{mask:02X}")
            if any(value.v == v for value in values):
                raise FieldError(f"{where}: value 0x{raw:X} listed twice")
            values.append(FieldValue(v, clean_text(caption) or f"Value 0x{v:02X}"))
        if not values:
            raise FieldError(f"{where}: empty value group")

    factory = factory_byte & mask
    if all(value.v != factory for value in values):
        # The vendor's list lacks the state the chip leaves the factory in; without it the
        # editor could neither show a new chip nor be built at its defaults.
        values.append(FieldValue(factory, f"Factory setting (0x{factory:02X})"))
    values += reserved_values(mask, values)
    return EditorField(bitfield.name, "COMBO", mask, disabled, values)


def reserved_values(mask, values):
    """An option for every combination under mask that values leave out, ascending, after the
    named ones: the vendor's order of the named settings is what users look for first."""
    listed = {value.v for value in values}
    return [FieldValue(v, f"Reserved (0x{v:02X})") for v in _all_combinations(mask)
            if v not in listed]


def missing_factory_values(register, factory_byte):
    """Names of the COMBO fields of a register whose factory state is not in their value group."""
    missing = []
    for bitfield in register.fields:
        if bitfield.values is None:
            continue
        shift = _lowest_bit(bitfield.mask)
        if all((raw << shift) != factory_byte & bitfield.mask for raw, _ in bitfield.values):
            missing.append(bitfield.name)
    return missing
