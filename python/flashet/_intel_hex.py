"""The module's one contact with Intel HEX: bytes into a file for the library to load, and back
out of a file the library itself wrote in the same call. Files of users (HEX or ELF) are never
read here: they go to the library, which reports their errors."""
from __future__ import annotations

import os

_RECORD_BYTES = 16


def _record(kind: int, address: int, data: bytes) -> str:
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + data
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()


def write(path: str | os.PathLike[str], data: bytes) -> None:
    """Writes data as an Intel HEX file, starting at address 0, every byte included."""
    lines = []
    segment = -1
    for offset in range(0, len(data), _RECORD_BYTES):
        if offset >> 16 != segment:
            # Extended segment address records, as the library writes them.
            segment = offset >> 16
            lines.append(_record(2, 0, (segment << 12).to_bytes(2, "big")))
        lines.append(_record(0, offset & 0xFFFF, data[offset:offset + _RECORD_BYTES]))
    lines.append(_record(1, 0, b""))
    with open(path, "w", encoding="ascii", newline="\r\n") as file:
        file.write("\n".join(lines) + "\n")


#: The most the library's image holds: no file it saves reaches beyond.
LIBRARY_IMAGE_BYTES = 0x80000


def read_library_output(path: str | os.PathLike[str]) -> bytes:
    """The bytes of a memory the library has just saved at path, from address 0 to its last
    data record (0xFF where it wrote none). Raises ValueError for anything the library does not
    write: a record that is not data, end or extended segment address, a bad checksum, data
    beyond the library's image."""
    image = bytearray(b"\xff" * LIBRARY_IMAGE_BYTES)
    end = 0
    base = 0
    with open(path, "r", encoding="ascii") as file:
        for number, line in enumerate(file, start=1):
            line = line.strip()
            if not line:
                continue
            try:
                record = bytes.fromhex(line[1:]) if line.startswith(":") else b""
            except ValueError:
                record = b""
            if len(record) < 5 or len(record) != record[0] + 5 or sum(record) & 0xFF:
                raise ValueError(f"{os.fspath(path)}:{number}: not a record of the library")
            address, kind, payload = (record[1] << 8) | record[2], record[3], record[4:-1]
            if kind == 0:
                start = base + address
                if start + len(payload) > LIBRARY_IMAGE_BYTES:
                    raise ValueError(f"{os.fspath(path)}:{number}: data beyond the image")
                image[start:start + len(payload)] = payload
                end = max(end, start + len(payload))
            elif kind == 1:
                break
            elif kind == 2 and len(payload) == 2:
                base = int.from_bytes(payload, "big") << 4
            else:
                raise ValueError(f"{os.fspath(path)}:{number}: not a record of the library")
    return bytes(image[:end])
