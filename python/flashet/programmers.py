"""The programmers attached to this computer, as the install tree's transport lists them."""
from __future__ import annotations

import ctypes
import os
from pathlib import Path
from typing import NamedTuple, Optional, Union

from ._library import default_library_path

_VENDOR_ID, _PRODUCT_ID = 0x16D0, 0x0026
_FOUND = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p)


class AttachedProgrammer(NamedTuple):
    """One attached programmer: its USB serial number ("" when it reports none) and its device
    path. Either picks it: Programmer(..., programmer=serial_number or path)."""

    serial_number: str
    path: str


def list_programmers(library: Union[str, "os.PathLike[str]", None] = None
                     ) -> list[AttachedProgrammer]:
    """Every attached programmer, in the system's order, through the transport (hidport) of the
    install tree of `library` (FlashetLib.so; default: FLASHET_LIBPATH's, else the installed
    one). Raises OSError when the transport cannot be loaded or the system's list read."""
    folder = (Path(library) if library is not None else default_library_path()).resolve().parent
    transport_path = folder / "hidport" / "hidport.so"
    transport = ctypes.CDLL(str(transport_path))
    try:
        listing = transport.CUSBList
        listing.argtypes = [ctypes.c_uint32, ctypes.c_uint32, _FOUND, ctypes.c_void_p]
        listing.restype = ctypes.c_int32
        found: list[AttachedProgrammer] = []

        def add(_context: Optional[int], serial: Optional[bytes], path: Optional[bytes]) -> None:
            found.append(AttachedProgrammer((serial or b"").decode("utf-8", errors="replace"),
                                            (path or b"").decode("utf-8", errors="replace")))

        if listing(_VENDOR_ID, _PRODUCT_ID, _FOUND(add), None) != 1:
            raise OSError(f"{transport_path}: the system's list of USB devices could not be read")
        return found
    finally:
        # The library loads the transport afresh for each operation: none may stay loaded here.
        _unload(transport)


def _unload(library: ctypes.CDLL) -> None:
    dlclose = ctypes.CDLL(None).dlclose
    dlclose.argtypes = [ctypes.c_void_p]
    dlclose(library._handle)
