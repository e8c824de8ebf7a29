"""Intel HEX text to and from bytes, for the library's file-based transfers."""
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
            segment = offset >> 16
            lines.append(_record(4, 0, segment.to_bytes(2, "big")))
        lines.append(_record(0, offset & 0xFFFF, data[offset:offset + _RECORD_BYTES]))
    lines.append(_record(1, 0, b""))
    with open(path, "w", encoding="ascii", newline="\r\n") as file:
        file.write("\n".join(lines) + "\n")


def read(path: str | os.PathLike[str]) -> bytes:
    """The bytes of an Intel HEX file from address 0 to its last data byte, 0xFF in the gaps.

    Raises ValueError naming the file and line for a malformed record."""
    memory: dict[int, int] = {}
    base = 0
    with open(path, "r", encoding="ascii") as file:
        for number, line in enumerate(file, start=1):
            line = line.strip()
            if not line:
                continue
            try:
                if not line.startswith(":"):
                    raise ValueError("no record mark")
                record = bytes.fromhex(line[1:])
                if len(record) < 5 or len(record) != record[0] + 5 or sum(record) & 0xFF:
                    raise ValueError("bad length or checksum")
            except ValueError as problem:
                raise ValueError(f"{os.fspath(path)}:{number}: not an Intel HEX record ({problem})")
            count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
            payload = record[4:4 + count]
            if kind == 0:
                for offset, value in enumerate(payload):
                    memory[base + address + offset] = value
            elif kind == 1:
                break
            elif kind == 2:
                base = int.from_bytes(payload, "big") << 4
            elif kind == 4:
                base = int.from_bytes(payload, "big") << 16
    image = bytearray(b"\xff" * (max(memory) + 1 if memory else 0))
    for address, value in memory.items():
        image[address] = value
    return bytes(image)
