"""Loading FlashetLib.so with ctypes: where it lies, the exports' prototypes, and the one
message routine through which the library explains every failure."""
from __future__ import annotations

import ctypes
import os
import weakref
from pathlib import Path
from typing import Callable, NamedTuple, Optional

MESSAGE_PROC = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_int)
PROGRESS_PROC = ctypes.CFUNCTYPE(None, ctypes.c_int32)


class Message(NamedTuple):
    """One message of the library: kind 0 a step, 1 an error, 2 a success; line_end False
    when the text continues the previous line (progress dots)."""

    text: str
    kind: int
    line_end: bool


def default_library_path() -> Path:
    """FlashetLib.so of FLASHET_LIBPATH when it is set, else of the install directory that
    this module was installed with (<prefix>/lib/flashet/ for <prefix>/lib/python3*/...)."""
    libpath = os.environ.get("FLASHET_LIBPATH")
    if libpath:
        return Path(libpath) / "FlashetLib.so"
    return Path(__file__).resolve().parents[3] / "flashet" / "FlashetLib.so"


_BOOLEAN = ctypes.c_uint8
_BYTE_OUT = ctypes.POINTER(ctypes.c_uint8)
_PROTOTYPES: dict[str, tuple[list, object]] = {
    "MCS_SetMessageProc": ([MESSAGE_PROC], None),
    "MCS_OpenMCLibrary": ([], _BOOLEAN),
    "MCS_GetDeviceName": ([ctypes.POINTER(ctypes.c_char_p)], None),
    "MCS_FindDeviceBySignature": ([ctypes.c_uint32] * 3, _BOOLEAN),
    "MCS_FindDeviceByName": ([ctypes.c_char_p], _BOOLEAN),
    "MCS_WriteFlash": ([ctypes.c_char_p, PROGRESS_PROC], _BOOLEAN),
    "MCS_WriteEEPROM": ([ctypes.c_char_p, PROGRESS_PROC], _BOOLEAN),
    "MCS_ReadFlash": ([ctypes.c_char_p, PROGRESS_PROC], _BOOLEAN),
    "MCS_ReadEEPROM": ([ctypes.c_char_p, PROGRESS_PROC], _BOOLEAN),
    "MCS_VerifyFlash": ([ctypes.c_char_p, PROGRESS_PROC], _BOOLEAN),
    "MCS_VerifyEEPROM": ([ctypes.c_char_p, PROGRESS_PROC], _BOOLEAN),
    "MCS_ChipErase": ([], _BOOLEAN),
    "MCS_WriteLockBits": ([ctypes.c_uint32], _BOOLEAN),
    "MCS_ReadLockBits": ([_BYTE_OUT], _BOOLEAN),
    "MCS_WriteFuseBits": ([ctypes.c_uint32] * 3, _BOOLEAN),
    "MCS_WriteFuseBitsAllowingLockout": ([ctypes.c_uint32] * 3, _BOOLEAN),
    "MCS_ReadFuseBits": ([_BYTE_OUT] * 3, _BOOLEAN),
    "MCS_ReadSignature": ([_BYTE_OUT] * 3, _BOOLEAN),
    "MCS_SetSPIFreq": ([ctypes.c_int32], _BOOLEAN),
    "FlashetLibVersion": ([], ctypes.c_char_p),
}


class Library:
    """FlashetLib.so loaded once per path. Its state (device database, current device, message
    routine) is process-wide, so one Programmer at a time owns it. The library holds its owner
    weakly: an owner dropped without close() no longer holds it once collected."""

    _loaded: dict[Path, "Library"] = {}

    def __init__(self, path: Path) -> None:
        self.path = path
        self.cdll = ctypes.CDLL(str(path))
        for name, (arguments, result) in _PROTOTYPES.items():
            function = getattr(self.cdll, name)
            function.argtypes = arguments
            function.restype = result
        # The library owns the text and releases it when the same variable comes back.
        self.device_name = ctypes.c_char_p()
        self._owner: Optional[weakref.ReferenceType] = None
        # Kept here for as long as the library may call it.
        self._message_proc = MESSAGE_PROC(self._hear)

    @classmethod
    def load(cls, path: Path) -> "Library":
        path = path.resolve()
        if path not in cls._loaded:
            if not path.is_file():
                raise FileNotFoundError(f"FlashetLib.so not found: {path}")
            cls._loaded[path] = cls(path)
        return cls._loaded[path]

    def version(self) -> str:
        return (self.cdll.FlashetLibVersion() or b"").decode("ascii")

    def owner(self) -> Optional[object]:
        """The Programmer that holds the library, while it lives and has not closed."""
        return self._owner() if self._owner is not None else None

    def take(self, owner: object) -> bool:
        """Makes owner the holder and routes the messages to its hear(message); False when
        another live owner holds the library."""
        current = self.owner()
        if current is not None and current is not owner:
            return False
        self._owner = weakref.ref(owner)
        self.cdll.MCS_SetMessageProc(self._message_proc)
        return True

    def release(self, owner: object) -> None:
        """Lets the library go when owner holds it; its messages are discarded from then on."""
        if self.owner() is owner:
            self._owner = None
            self.cdll.MCS_SetMessageProc(MESSAGE_PROC())

    def _hear(self, text: Optional[bytes], kind: int, line_end: int) -> None:
        # Nothing may escape into ctypes, which would print it and drop it: the owner's hear()
        # keeps whatever its listener raises for the call in progress.
        owner = self.owner()
        if owner is not None:
            decoded = (text or b"").decode("utf-8", errors="replace")
            owner.hear(Message(decoded, kind, bool(line_end)))  # type: ignore[attr-defined]
