"""The module's own Intel HEX writer and reader, which carry bytes to and from the library."""
from __future__ import annotations

from pathlib import Path

import pytest

from flashet import _intel_hex


@pytest.mark.parametrize("data", [
    b"",
    b"\x0c\x94\x34\x00",
    bytes(range(256)) * 3 + b"\x01",          # records of 16 and a short last one
    bytes(i & 0xFF for i in range(0x10010)),  # crosses 64 KiB: an extended address record
    b"\xff" * 40 + b"\x00",                   # 0xFF bytes are data too
])
def test_round_trip(tmp_path: Path, data: bytes) -> None:
    _intel_hex.write(tmp_path / "image.hex", data)
    assert _intel_hex.read(tmp_path / "image.hex") == data


def test_gaps_read_as_erased_bytes(tmp_path: Path) -> None:
    (tmp_path / "gap.hex").write_text(":0100000011EE\n:0100040022D9\n:00000001FF\n")
    assert _intel_hex.read(tmp_path / "gap.hex") == b"\x11\xff\xff\xff\x22"


@pytest.mark.parametrize("line", [":0100000011EF", "0100000011EE", ":01000000", ":zz"])
def test_malformed_record_names_file_and_line(tmp_path: Path, line: str) -> None:
    (tmp_path / "bad.hex").write_text(line + "\n")
    with pytest.raises(ValueError, match=r"bad\.hex:1: not an Intel HEX record"):
        _intel_hex.read(tmp_path / "bad.hex")
