"""The module's one small HEX writer and its reading of what the library saved: bytes go out
and come back exactly, and nothing but the library's own records is accepted."""
from __future__ import annotations

from pathlib import Path

import pytest

from flashet import _intel_hex
from hex_bytes import hex_bytes


@pytest.mark.parametrize("data", [
    b"",
    b"\x0c\x94\x34\x00",
    bytes(range(256)) * 3 + b"\x01",          # records of 16 and a short last one
    bytes(i & 0xFF for i in range(0x10010)),  # crosses 64 KiB: an extended address record
    b"\xff" * 40 + b"\x00",                   # 0xFF bytes are data too
])
def test_round_trip(tmp_path: Path, data: bytes) -> None:
    _intel_hex.write(tmp_path / "image.hex", data)
    assert _intel_hex.read_library_output(tmp_path / "image.hex") == data
    assert hex_bytes(tmp_path / "image.hex") == data


@pytest.mark.parametrize("line", [
    ":0100000011EF",                 # checksum
    "0100000011EE",                  # no record mark
    ":01000000",                     # short
    ":zz",
    ":020000040001F9",               # extended linear address: the library writes none
    ":0200000280007C\n:0100000011EE",  # segment 0x8000 puts data beyond the library's image
])
def test_anything_the_library_does_not_write_is_refused(tmp_path: Path, line: str) -> None:
    (tmp_path / "bad.hex").write_text(line + "\n")
    with pytest.raises(ValueError, match=r"bad\.hex:\d: "):
        _intel_hex.read_library_output(tmp_path / "bad.hex")
