"""Writes the device database text.

The core reads the file without decoding entities, so no text may need escaping: every text
written here is checked to be free of &, <, > and double quotes instead of being escaped.
"""

_FORBIDDEN = set('&<>"')


class XmlTextError(Exception):
    """A text would need escaping in the device file."""


def _safe(text):
    text = str(text)
    if _FORBIDDEN & set(text) or any(ch < " " for ch in text):
        raise XmlTextError(f"text {text!r} cannot be written without escaping")
    return text


def _hex(value):
    return f"0x{value:02X}"


def _field_lines(field, indent):
    pad = " " * indent
    lines = [f"{pad}<FIELD>",
             f"{pad}  <NAME>{_safe(field.name)}</NAME>",
             f"{pad}  <CONTROL_TYPE>{field.control}</CONTROL_TYPE>",
             f"{pad}  <MASK>{_hex(field.mask)}</MASK>"]
    if field.disabled:
        lines.append(f"{pad}  <DISABLED/>")
    if field.control == "COMBO":
        lines.append(f"{pad}  <VALUES>")
        for value in field.values:
            lines.append(f'{pad}    <VALUE V="{_hex(value.v)}" TEXT="{_safe(value.text)}"/>')
        lines.append(f"{pad}  </VALUES>")
    lines.append(f"{pad}</FIELD>")
    return lines


def device_lines(entry):
    lines = ["  <DEVICE>",
             f"    <NAME>{_safe(entry.name)}</NAME>",
             "    <SIGNATURE>"]
    for i, byte in enumerate(entry.signature, start=1):
        lines.append(f"      <BYTE{i}>{_hex(byte)}</BYTE{i}>")
    lines += ["    </SIGNATURE>",
              f"    <FLASH_PAGED>{1 if entry.flash_paged else 0}</FLASH_PAGED>",
              f"    <FLASH_PAGE_SIZE>{entry.flash_page_size}</FLASH_PAGE_SIZE>",
              f"    <FLASH_MEMORY_SIZE>{entry.flash_size}</FLASH_MEMORY_SIZE>",
              f"    <EEPROM_MEMORY_SIZE>{entry.eeprom_size}</EEPROM_MEMORY_SIZE>"]
    if entry.poll_rdy:
        lines.append("    <POLL_RDY/>")
    if entry.fuse_bytes:
        lines.append("    <FUSEBITS>")
        for fuse in entry.fuse_bytes:
            lines.append(f'      <{fuse.label} READ="{_safe(fuse.read)}" '
                         f'WRITE="{_safe(fuse.write)}" DEFAULT="{_hex(fuse.default)}">')
            for field in fuse.fields:
                lines += _field_lines(field, 8)
            lines.append(f"      </{fuse.label}>")
        lines.append("    </FUSEBITS>")
    lines.append(f'    <LOCKBITS DEFAULT="{_hex(entry.lock_default)}">')
    for field in entry.lock_fields:
        lines += _field_lines(field, 6)
    lines += ["    </LOCKBITS>", "  </DEVICE>"]
    return lines


def document_text(entries):
    # Nothing but the declaration and the document element: the core's reader is minimal, and
    # the file's origin is told in data/README.md instead of a comment here.
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<DEVICES>"]
    for entry in entries:
        lines += device_lines(entry)
    lines.append("</DEVICES>")
    return "\n".join(lines) + "\n"
