"""Fixtures: a fresh virtual chip per test, reached through the staged (or installed) tree.

FLASHET_TEST_PREFIX names the tree holding bin/flashet-sim and lib/flashet-sim/ (the stage
in the build, /usr when the packages are installed); FLASHET_TEST_FIRMWARE_DIR holds the
avr-gcc images the command-line tests build."""
from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest


@pytest.fixture(scope="session")
def prefix() -> Path:
    return Path(os.environ["FLASHET_TEST_PREFIX"])


@pytest.fixture(scope="session")
def firmware() -> Path:
    return Path(os.environ["FLASHET_TEST_FIRMWARE_DIR"])


class Chip:
    """A virtual chip folder, with flashet-sim to prepare and inspect it from outside."""

    def __init__(self, prefix: Path, folder: Path) -> None:
        self.prefix, self.folder = prefix, folder

    def sim(self, *arguments: str) -> str:
        result = subprocess.run([str(self.prefix / "bin" / "flashet-sim"), arguments[0],
                                 str(self.folder), *arguments[1:]],
                                capture_output=True, text=True, check=False)
        assert result.returncode == 0, result.stderr
        return result.stdout


@pytest.fixture
def chip(prefix: Path, tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Chip:
    """A blank ATmega328P on the virtual programmer, with its own settings folder."""
    monkeypatch.setenv("FLASHET_LIBPATH", str(prefix / "lib" / "flashet-sim") + "/")
    monkeypatch.setenv("FLASHET_SIM_CHIP", str(tmp_path / "chip"))
    monkeypatch.setenv("FLASHET_REGISTRY_DIR", str(tmp_path / "registry"))
    monkeypatch.delenv("FLASHET_PROGRAMMER", raising=False)
    created = Chip(prefix, tmp_path / "chip")
    created.sim("create", "--device", "ATmega328P")
    return created
