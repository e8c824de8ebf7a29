"""One device of the shipped database, merged from its ATDF file and its avrdude part.

The ATDF file gives identity, sizes, fields and factory values; avrdude gives whether flash is
paged and the ISP instructions of each fuse byte. Where both state the same fact (signature,
sizes, factory values) they are compared, and a disagreement stops the generator unless one
side is plainly right (see factory_value).
"""

from dataclasses import dataclass
import re

from . import avrdude_parts
from .fuse_fields import editor_field, missing_factory_values


class ModelError(Exception):
    """The two sources cannot be merged into a sound device description."""


FUSE_LABELS = ("LOW", "HIGH", "EXTENDED")

# ISP programming mode byte of the vendor's tools: bit 3 says word-wise writes are timed by
# polling the RDY/BSY instruction, bit 6 the same for page writes.
_MODE_WORD_RDY_BSY = 0x08
_MODE_PAGE_RDY_BSY = 0x40


@dataclass
class FuseByte:
    label: str
    read: str
    write: str
    default: int
    fields: list


@dataclass
class DeviceEntry:
    name: str
    signature: tuple
    flash_paged: bool
    flash_page_size: int
    flash_size: int
    eeprom_size: int
    poll_rdy: bool
    fuse_bytes: list
    lock_default: int
    lock_fields: list


def _memory_int(memory, key):
    values = memory.get(key)
    return None if not values else int(str(values[0]), 0)


def _fuse_memory_names(count):
    return ("fuse",) if count == 1 else ("lfuse", "hfuse", "efuse")[:count]


# Factory values that both sources get wrong, with the datasheet's word for the right one.
# Each entry must still be needed (the generator stops once a source is fixed) and must name a
# state the value groups know.
FACTORY_CORRECTIONS = {
    # "The device is shipped with CKSEL = 0100, SUT = 10, and CKDIV8 programmed" (ATtiny2313A/
    # ATtiny4313 datasheet, default clock source): 8 MHz internal RC divided by 8. The sources
    # say 0x62 (4 MHz), a value the vendor already corrected for the ATtiny2313.
    ("ATtiny2313A", "LOW"): 0x64,
    ("ATtiny4313", "LOW"): 0x64,
}


def corrected_factory_value(device_name, register, value, corrections):
    corrected = corrections.get((device_name, register.name))
    if corrected is None:
        return value
    if corrected == value:
        raise ModelError(f"{device_name} {register.name}: the sources now give 0x{value:02X}; "
                         f"drop the correction")
    if missing_factory_values(register, corrected):
        raise ModelError(f"{device_name} {register.name}: corrected factory value "
                         f"0x{corrected:02X} is not among the field values")
    return corrected


def factory_value(device_name, register, avrdude_initval):
    """The factory value of a fuse register.

    The two sources agree on nearly every part. Where they differ, the value that puts every
    COMBO field's factory state among its listed values wins (the other one names a state the
    vendor's own field description does not know); if that does not decide, the generator stops.
    """
    atdf = register.initval
    if avrdude_initval is None or avrdude_initval == atdf:
        return atdf
    atdf_sound = not missing_factory_values(register, atdf)
    avrdude_sound = not missing_factory_values(register, avrdude_initval)
    if avrdude_sound and not atdf_sound:
        return avrdude_initval
    if atdf_sound and not avrdude_sound:
        return atdf
    raise ModelError(f"{device_name} {register.name}: factory value 0x{atdf:02X} (ATDF) "
                     f"and 0x{avrdude_initval:02X} (avrdude) disagree")


def _check_field_bits_travel(device_name, label, read_bits, write_bits, fields):
    """Every bit a field owns must be sent by the write and answered by the read instruction;
    otherwise the editor's choice would silently not reach the chip, or not come back."""
    for field in fields:
        for bit in range(8):
            if not field.mask & (0x80 >> bit):
                continue
            if write_bits[24 + bit] != "i" or read_bits[24 + bit] != "o":
                raise ModelError(f"{device_name} {label}: bit {7 - bit} of field {field.name} "
                                 f"is not carried by the fuse instructions")


def _check_same(device_name, what, atdf, avrdude):
    if avrdude is not None and atdf != avrdude:
        raise ModelError(f"{device_name}: {what} is {atdf} in the ATDF file, {avrdude} in avrdude")


def build_entry(atdf, part, corrections=None):
    corrections = FACTORY_CORRECTIONS if corrections is None else corrections
    name = atdf.name
    memories = part["memories"]
    flash = memories.get("flash")
    if flash is None or "eeprom" not in memories:
        raise ModelError(f"{name}: avrdude part lacks flash or eeprom")
    _check_same(name, "the signature", tuple(atdf.signature), tuple(avrdude_parts.signature(part)))
    _check_same(name, "the flash size", atdf.flash_size, _memory_int(flash, "size"))
    _check_same(name, "the EEPROM size", atdf.eeprom_size, _memory_int(memories["eeprom"], "size"))

    paged = avrdude_parts.flash_is_paged(part)
    if paged:
        _check_same(name, "the flash page size", atdf.flash_page_size,
                    _memory_int(flash, "page_size"))
    if atdf.isp_flash_mode is None:
        raise ModelError(f"{name}: no ISP flash programming mode in the ATDF file")
    _check_same(name, "the ISP flash programming mode", atdf.isp_flash_mode,
                _memory_int(flash, "mode"))
    poll_bit = _MODE_PAGE_RDY_BSY if paged else _MODE_WORD_RDY_BSY
    poll_rdy = bool(atdf.isp_flash_mode & poll_bit)

    expected = set(_fuse_memory_names(len(atdf.fuses)))
    found = {m for m in ("fuse", "lfuse", "hfuse", "efuse") if m in memories}
    if found != expected:
        raise ModelError(f"{name}: {len(atdf.fuses)} fuse bytes in the ATDF file, but avrdude "
                         f"has the fuse memories {sorted(found)}")

    fuse_bytes = []
    for register, label, memory_name in zip(atdf.fuses, FUSE_LABELS,
                                            _fuse_memory_names(len(atdf.fuses))):
        memory = memories.get(memory_name)
        if memory is None or not memory.get("read") or not memory.get("write"):
            raise ModelError(f"{name}: avrdude has no read/write instruction for {memory_name}")
        bits = {}
        for op in ("read", "write"):
            bits[op] = avrdude_parts.pattern_text(memory[op])
            if bits[op] is None:
                raise ModelError(f"{name}: {memory_name} {op} instruction is NULL")
        patterns = [avrdude_parts.fuse_pattern(bits["read"]), avrdude_parts.fuse_pattern(bits["write"])]
        default = corrected_factory_value(
            name, register, factory_value(name, register, _memory_int(memory, "initval")),
            corrections)
        fields = [editor_field(bf, default, is_fuse=True) for bf in register.fields]
        _check_field_bits_travel(name, label, bits["read"], bits["write"], fields)
        fuse_bytes.append(FuseByte(label, patterns[0], patterns[1], default, fields))

    lock_memory = memories.get("lock", {})
    _check_same(name, "the lock factory value", atdf.lock.initval, _memory_int(lock_memory, "initval"))
    lock_fields = [editor_field(bf, atdf.lock.initval, is_fuse=False) for bf in atdf.lock.fields]

    return DeviceEntry(name, tuple(atdf.signature), paged, atdf.flash_page_size, atdf.flash_size,
                       atdf.eeprom_size, poll_rdy, fuse_bytes, atdf.lock.initval, lock_fields)


def _natural_key(name):
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def ordered(entries):
    """Natural name order (ATmega8 before ATmega16); where parts share a signature, the one with
    the shortest name (the generic part, e.g. ATmega8 before ATmega8A) must come first, because
    identification by signature takes the first match."""
    result = sorted(entries, key=lambda e: _natural_key(e.name))
    first_by_signature = {}
    for entry in result:
        first = first_by_signature.setdefault(entry.signature, entry)
        if (len(entry.name), entry.name) < (len(first.name), first.name):
            raise ModelError(f"{entry.name} shares its signature with {first.name} but would be "
                             f"identified after it")
    return result


def shared_signatures(entries):
    """Groups of device names sharing one signature, in database order."""
    groups = {}
    for entry in entries:
        groups.setdefault(entry.signature, []).append(entry.name)
    return [names for names in groups.values() if len(names) > 1]
