"""Reads the facts of one device from a Microchip ATDF file.

Name, signature, memory sizes, flash page size, the ISP flash programming mode byte and the
fuse and lock registers with their bit fields and value groups.
"""

from dataclasses import dataclass, field
import xml.etree.ElementTree as ET


class AtdfError(Exception):
    """An ATDF file lacks something the device database needs."""


@dataclass
class BitField:
    name: str
    caption: str
    mask: int
    # (value counted from the field's lowest mask bit, caption), in file order; None when the
    # field has no value group.
    values: list | None = None


@dataclass
class Register:
    name: str
    offset: int
    initval: int
    fields: list = field(default_factory=list)


@dataclass
class AtdfDevice:
    name: str
    signature: tuple
    flash_size: int
    flash_page_size: int
    eeprom_size: int
    isp_flash_mode: int | None
    fuses: list       # Register, by offset (LOW, HIGH, EXTENDED)
    lock: Register


def _int(text, what):
    try:
        return int(text, 0)
    except (TypeError, ValueError):
        raise AtdfError(f"{what}: {text!r} is not a number") from None


def _registers(root, module_name, device):
    module = root.find(f"modules/module[@name='{module_name}']")
    if module is None:
        raise AtdfError(f"{device}: no {module_name} module")
    groups = {vg.get("name"): vg for vg in module.findall("value-group")}
    registers = []
    for reg in module.findall("register-group/register"):
        where = f"{device} {module_name}.{reg.get('name')}"
        if reg.get("initval") is None:
            raise AtdfError(f"{where}: no initval (factory value)")
        register = Register(reg.get("name"), _int(reg.get("offset"), where),
                            _int(reg.get("initval"), where))
        for bf in reg.findall("bitfield"):
            values = None
            if bf.get("values"):
                group = groups.get(bf.get("values"))
                if group is None:
                    raise AtdfError(f"{where}.{bf.get('name')}: value group "
                                    f"{bf.get('values')!r} missing")
                values = [(_int(v.get("value"), where), v.get("caption") or v.get("name"))
                          for v in group.findall("value")]
            register.fields.append(BitField(bf.get("name"), bf.get("caption") or "",
                                            _int(bf.get("mask"), where), values))
        registers.append(register)
    registers.sort(key=lambda r: r.offset)
    return registers


def _property(root, group, name):
    prop = root.find(f"devices/device/property-groups/property-group[@name='{group}']"
                     f"/property[@name='{name}']")
    return None if prop is None else prop.get("value")


def read_atdf(path):
    root = ET.parse(path).getroot()
    device = root.find("devices/device")
    if device is None:
        raise AtdfError(f"{path}: no device element")
    name = device.get("name")

    signature = tuple(_int(_property(root, "SIGNATURES", f"SIGNATURE{i}"), f"{name} signature")
                      for i in range(3))

    spaces = {s.get("id") or s.get("name"): s for s in device.findall("address-spaces/address-space")}
    if "prog" not in spaces or "eeprom" not in spaces:
        raise AtdfError(f"{name}: prog or eeprom address space missing")
    flash_segment = spaces["prog"].find("memory-segment[@type='flash']")
    if flash_segment is None or flash_segment.get("pagesize") is None:
        raise AtdfError(f"{name}: flash segment with a page size missing")

    mode = _property(root, "ISP_INTERFACE", "IspProgramFlash_mode")
    fuses = _registers(root, "FUSE", name)
    locks = _registers(root, "LOCKBIT", name)
    if len(locks) != 1:
        raise AtdfError(f"{name}: expected one lock register, found {len(locks)}")
    offsets = [r.offset for r in fuses]
    if not 1 <= len(fuses) <= 3 or offsets != list(range(len(fuses))):
        raise AtdfError(f"{name}: fuse registers at offsets {offsets}, expected 0.. up to 2")

    return AtdfDevice(
        name=name,
        signature=signature,
        flash_size=_int(spaces["prog"].get("size"), f"{name} flash size"),
        flash_page_size=_int(flash_segment.get("pagesize"), f"{name} flash page size"),
        eeprom_size=_int(spaces["eeprom"].get("size"), f"{name} EEPROM size"),
        isp_flash_mode=None if mode is None else _int(mode, f"{name} ISP flash mode"),
        fuses=fuses,
        lock=locks[0],
    )
