"""The tests' own reading of Intel HEX files (avr-gcc's images, flashet-sim's dumps), kept apart
from the module so that what the module does is checked against an independent reading."""
from __future__ import annotations

from pathlib import Path


def hex_bytes(path: Path) -> bytes:
    """Address 0 to the last data byte, 0xFF in the gaps."""
    memory: dict[int, int] = {}
    base = 0
    for line in path.read_text(encoding="ascii").split():
        record = bytes.fromhex(line[1:])
        assert sum(record) & 0xFF == 0, f"{path}: {line}"
        count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
        payload = record[4:4 + count]
        if kind == 0:
            memory.update((base + address + i, value) for i, value in enumerate(payload))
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
