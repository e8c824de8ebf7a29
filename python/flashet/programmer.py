"""The Programmer: one chip on the Flashet USB programmer, driven through FlashetLib.so."""
from __future__ import annotations

import ctypes
import os
import tempfile
import threading
from pathlib import Path
from types import TracebackType
from typing import Callable, NamedTuple, Optional, Union

from . import _intel_hex
from ._interrupt import DeferredInterrupt
from ._library import PROGRESS_PROC, Library, Message, default_library_path
from .errors import FlashetError, error_for

#: Bytes, or the path of an Intel HEX file or an AVR ELF executable (read by the library).
Image = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]"]

#: ISP clock index -> clock in kHz.
CLOCKS_KHZ = {0: 1, 1: 5, 2: 50, 3: 100, 4: 280, 5: 560, 6: 1120}

_PROGRAMMER_VARIABLE = "FLASHET_PROGRAMMER"


class Fuses(NamedTuple):
    """The fuse bytes; a byte the device does not have reads as it was left (0xFF)."""

    low: int
    high: int = 0xFF
    extended: int = 0xFF


ProgressCallback = Callable[[int], None]


class _Call:
    """What one library call collects: its messages, and the first exception a callback of the
    script raised during it (re-raised once the library has returned)."""

    def __init__(self) -> None:
        self.messages: list[Message] = []
        self.raised: Optional[BaseException] = None

    def keep(self, problem: BaseException) -> None:
        if self.raised is None:
            self.raised = problem


class Programmer:
    """The programmer and the chip in its socket.

    Use it in a ``with`` block, which closes it however the block ends::

        with Programmer("ATmega328P") as programmer:
            programmer.erase()
            programmer.write_flash("blink.hex")
            programmer.verify_flash("blink.hex")

    Opening loads FlashetLib.so (``library``, else FLASHET_LIBPATH's, else the installed one)
    and its device database, then selects ``device`` by name or, without one, identifies the
    chip by its signature. Each operation opens the USB programmer and closes it again; nothing
    stays connected between calls. A failure raises FlashetError (or the subclass naming its
    cause) with the library's own texts.

    The library's state is process-wide: one Programmer may be open at a time. One that is
    dropped without close() lets the next one open once it is collected. Calls from several
    threads run one after the other, each with its own messages.
    """

    def __init__(self, device: Optional[str] = None, *, clock: Optional[int] = None,
                 library: Union[str, "os.PathLike[str]", None] = None,
                 programmer: Optional[str] = None,
                 on_message: Optional[Callable[[Message], None]] = None) -> None:
        """device: the device name (letter case ignored), or None to identify the chip.
        clock: an ISP clock index 0..6 (see CLOCKS_KHZ) to set when opening.
        programmer: the USB serial number or device path of the programmer to use (see
        list_programmers()); None: FLASHET_PROGRAMMER's, else the first one attached.
        on_message: called with every message of the library, for a log; an exception it
        raises is raised by the call during which it came."""
        self._wanted_device = device
        self._wanted_clock = clock
        self._library_path = Path(library) if library is not None else None
        self._programmer = programmer
        self._on_message = on_message
        self._library: Optional[Library] = None
        self._previous_programmer: Optional[str] = None
        self._lock = threading.RLock()
        self._calls: list[_Call] = []

    # -- opening and closing ------------------------------------------------------------------

    def open(self) -> "Programmer":
        """Loads the library and the device database and selects the device."""
        with self._lock:
            if self._library is not None:
                return self
            library = Library.load(self._library_path or default_library_path())
            if not library.take(self):
                raise FlashetError("open", [Message(
                    "Another Programmer of this process is open; close it first.", 1, True)])
            self._library = library
            if self._programmer is not None:
                self._previous_programmer = os.environ.get(_PROGRAMMER_VARIABLE)
                os.environ[_PROGRAMMER_VARIABLE] = self._programmer
            try:
                self._call("open the device database", library.cdll.MCS_OpenMCLibrary)
                if self._wanted_device is not None:
                    self.select(self._wanted_device)
                else:
                    self.identify()
                if self._wanted_clock is not None:
                    self.set_clock(self._wanted_clock)
            except BaseException:
                self.close()
                raise
            return self

    def close(self) -> None:
        """Stops listening to the library's messages and lets another Programmer open."""
        with self._lock:
            if self._library is None:
                return
            self._library.release(self)
            self._library = None
            if self._programmer is not None:
                if self._previous_programmer is None:
                    os.environ.pop(_PROGRAMMER_VARIABLE, None)
                else:
                    os.environ[_PROGRAMMER_VARIABLE] = self._previous_programmer

    def __del__(self) -> None:
        # A REPL or notebook that drops an open Programmer must not lock the process out.
        if getattr(self, "_library", None) is not None:
            self.close()

    def __enter__(self) -> "Programmer":
        return self.open()

    def __exit__(self, kind: Optional[type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    # -- the device -----------------------------------------------------------------------------

    @property
    def device(self) -> str:
        """The name of the selected device, as the device database spells it."""
        with self._lock:
            library = self._open_library()
            library.cdll.MCS_GetDeviceName(ctypes.byref(library.device_name))
            return (library.device_name.value or b"").decode("utf-8", errors="replace")

    def select(self, name: str) -> str:
        """Selects the device of this name (letter case ignored) without reading the chip;
        DeviceNotFoundError when the database has none of that name."""
        with self._lock:
            self._call(f"select {name}", self._open_library().cdll.MCS_FindDeviceByName,
                       name.encode("utf-8"))
            return self.device

    def read_signature(self) -> bytes:
        """The chip's three signature bytes."""
        b1, b2, b3 = ctypes.c_uint8(), ctypes.c_uint8(), ctypes.c_uint8()
        self._call("read the signature", self._open_library().cdll.MCS_ReadSignature,
                   ctypes.byref(b1), ctypes.byref(b2), ctypes.byref(b3))
        return bytes([b1.value, b2.value, b3.value])

    def identify(self) -> str:
        """Reads the chip's signature, selects the device it names and returns its name."""
        with self._lock:
            signature = self.read_signature()
            self._call("identify the chip",
                       self._open_library().cdll.MCS_FindDeviceBySignature, *signature)
            return self.device

    def set_clock(self, index: int) -> None:
        """Sets the ISP clock (0..6, see CLOCKS_KHZ); the programmer keeps it."""
        if index not in CLOCKS_KHZ:
            raise ValueError(f"ISP clock index {index} is not one of 0 to 6")
        self._call("set the ISP clock", self._open_library().cdll.MCS_SetSPIFreq, index)

    # -- memories -------------------------------------------------------------------------------

    def erase(self) -> None:
        """Erases the chip: flash, EEPROM (unless a fuse preserves it) and lock bits."""
        self._call("erase", self._open_library().cdll.MCS_ChipErase)

    def write_flash(self, image: Image, *, progress: Optional[ProgressCallback] = None) -> None:
        """Writes image into the flash from address 0. The chip is not erased first: call
        erase() before, as writing can only clear bits."""
        self._with_file("write flash", "MCS_WriteFlash", image, progress)

    def write_eeprom(self, image: Image, *, progress: Optional[ProgressCallback] = None) -> None:
        """Writes image into the EEPROM from address 0."""
        self._with_file("write eeprom", "MCS_WriteEEPROM", image, progress)

    def read_flash(self, path: Union[str, "os.PathLike[str]", None] = None, *,
                   progress: Optional[ProgressCallback] = None) -> bytes:
        """The whole flash; also saved as an Intel HEX file at path when one is given."""
        return self._read("flash", "MCS_ReadFlash", path, progress)

    def read_eeprom(self, path: Union[str, "os.PathLike[str]", None] = None, *,
                    progress: Optional[ProgressCallback] = None) -> bytes:
        """The whole EEPROM; also saved as an Intel HEX file at path when one is given."""
        return self._read("eeprom", "MCS_ReadEEPROM", path, progress)

    def verify_flash(self, image: Image, *,
                     progress: Optional[ProgressCallback] = None) -> None:
        """Raises VerificationError at the first byte where the flash differs from image
        (bytes, or an Intel HEX or ELF file), over the image's length."""
        self._with_file("verify flash", "MCS_VerifyFlash", image, progress)

    def verify_eeprom(self, image: Image, *,
                      progress: Optional[ProgressCallback] = None) -> None:
        """Raises VerificationError at the first byte where the EEPROM differs from image."""
        self._with_file("verify eeprom", "MCS_VerifyEEPROM", image, progress)

    # -- fuse and lock bytes --------------------------------------------------------------------

    def read_fuses(self) -> Fuses:
        """The fuse bytes the device has (a bit value 0 means programmed)."""
        low, high, extended = ctypes.c_uint8(0xFF), ctypes.c_uint8(0xFF), ctypes.c_uint8(0xFF)
        self._call("read the fuse bits", self._open_library().cdll.MCS_ReadFuseBits,
                   ctypes.byref(low), ctypes.byref(high), ctypes.byref(extended))
        return Fuses(low.value, high.value, extended.value)

    def write_fuses(self, low: int, high: int = 0xFF, extended: int = 0xFF, *,
                    allow_lockout: bool = False) -> None:
        """Writes the fuse bytes the device has; the others are not sent.

        A value that would change a protected field from what the chip holds now raises
        FlashetError and writes nothing: SPIEN always, and RSTDISBL and DWEN (after which the
        chip answers only to high-voltage programming) unless allow_lockout is True, as
        FlashetCmd's --allow-lockout; the library then warns through on_message and writes."""
        for value in (low, high, extended):
            _check_byte(value)
        library = self._open_library().cdll
        export = (library.MCS_WriteFuseBitsAllowingLockout if allow_lockout
                  else library.MCS_WriteFuseBits)
        self._call("write the fuse bits", export, low, high, extended)

    def read_lock(self) -> int:
        """The lock byte."""
        lock = ctypes.c_uint8(0xFF)
        self._call("read the lock bits", self._open_library().cdll.MCS_ReadLockBits,
                   ctypes.byref(lock))
        return lock.value

    def write_lock(self, value: int) -> None:
        """Writes the lock byte."""
        _check_byte(value)
        self._call("write the lock bits", self._open_library().cdll.MCS_WriteLockBits, value)

    # -- the calls ------------------------------------------------------------------------------

    def _open_library(self) -> Library:
        if self._library is None:
            raise FlashetError("use the programmer", [Message(
                "The Programmer is not open; use it in a with block or call open().", 1, True)])
        return self._library

    def hear(self, message: Message) -> None:
        """The library's routine for this Programmer's messages (called by the library)."""
        call = self._calls[-1] if self._calls else None
        if call is not None:
            call.messages.append(message)
        if self._on_message is not None:
            try:
                self._on_message(message)
            except BaseException as problem:  # re-raised once the library returned
                if call is None:
                    raise
                call.keep(problem)

    def _call(self, operation: str, function: Callable[..., int], *arguments: object,
              progress: Optional[ProgressCallback] = None, image: Optional[str] = None) -> None:
        """Calls an export that gives a Boolean result. Raises what a callback raised during the
        call, KeyboardInterrupt for a Ctrl+C during it, or the FlashetError its messages
        describe when the result is 0."""
        with self._lock:
            call = _Call()

            def report(percent: int) -> None:
                if progress is not None and call.raised is None:
                    try:
                        progress(int(percent))
                    except BaseException as problem:  # re-raised once the library returned
                        call.keep(problem)

            if function.argtypes and function.argtypes[-1] is PROGRESS_PROC:
                callback = PROGRESS_PROC(report) if progress is not None else PROGRESS_PROC()
                arguments = (*arguments, callback)
            self._calls.append(call)
            try:
                with DeferredInterrupt():
                    succeeded = function(*arguments) == 1
            finally:
                self._calls.pop()
            if call.raised is not None:
                raise call.raised
            if not succeeded:
                raise error_for(operation, call.messages, image)

    def _with_file(self, operation: str, export: str, image: Image,
                   progress: Optional[ProgressCallback]) -> None:
        function = getattr(self._open_library().cdll, export)
        with _image_file(image) as path:
            self._call(operation, function, os.fsencode(path), progress=progress,
                       image=os.fspath(path))

    def _read(self, memory: str, export: str, path: Union[str, "os.PathLike[str]", None],
              progress: Optional[ProgressCallback]) -> bytes:
        with self._lock:
            function = getattr(self._open_library().cdll, export)
            with _output_file(path, memory) as file:
                self._call(f"read {memory}", function, os.fsencode(file), progress=progress)
                return _intel_hex.read_library_output(file)


def _check_byte(value: int) -> None:
    if not 0 <= value <= 0xFF:
        raise ValueError(f"{value} is not a byte (0 to 255)")


class _image_file:
    """The image as a file the library loads: a path as given, bytes through a temporary HEX."""

    def __init__(self, image: Image) -> None:
        self._image = image
        self._folder: Optional[tempfile.TemporaryDirectory[str]] = None

    def __enter__(self) -> Union[str, "os.PathLike[str]"]:
        if not isinstance(self._image, (bytes, bytearray, memoryview)):
            return self._image
        self._folder = tempfile.TemporaryDirectory(prefix="flashet-")
        path = Path(self._folder.name) / "image.hex"
        _intel_hex.write(path, bytes(self._image))
        return path

    def __exit__(self, *_: object) -> None:
        if self._folder is not None:
            self._folder.cleanup()


class _output_file:
    """Where the library saves a memory: the caller's path, or a temporary file."""

    def __init__(self, path: Union[str, "os.PathLike[str]", None], memory: str) -> None:
        self._path, self._memory = path, memory
        self._folder: Optional[tempfile.TemporaryDirectory[str]] = None

    def __enter__(self) -> Union[str, "os.PathLike[str]"]:
        if self._path is not None:
            return self._path
        self._folder = tempfile.TemporaryDirectory(prefix="flashet-")
        return Path(self._folder.name) / f"{self._memory}.hex"

    def __exit__(self, *_: object) -> None:
        if self._folder is not None:
            self._folder.cleanup()

