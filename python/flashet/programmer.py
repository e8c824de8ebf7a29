"""The Programmer: one chip on the Flashet USB programmer, driven through FlashetLib.so."""
from __future__ import annotations

import ctypes
import os
import tempfile
from pathlib import Path
from types import TracebackType
from typing import Callable, NamedTuple, Optional, Union

from . import _intel_hex
from ._library import PROGRESS_PROC, Library, Message, default_library_path

#: Bytes, or the path of an Intel HEX file (or an AVR ELF executable, where the library reads one).
Image = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]"]

#: ISP clock index -> clock in kHz.
CLOCKS_KHZ = {0: 1, 1: 5, 2: 50, 3: 100, 4: 280, 5: 560, 6: 1120}


class FlashetError(Exception):
    """An operation failed. str() gives the library's error texts; .messages holds every
    message the library sent during the operation."""

    def __init__(self, operation: str, messages: list[Message]) -> None:
        self.operation = operation
        self.messages = messages
        errors = [message.text for message in messages if message.kind == 1 and message.text]
        super().__init__(" ".join(errors) if errors else f"{operation} failed.")


class VerificationError(FlashetError):
    """The chip's memory differs from the image: .address, .chip_byte and .image_byte give
    the first difference."""

    def __init__(self, memory: str, address: int, chip_byte: int, image_byte: int) -> None:
        self.address, self.chip_byte, self.image_byte = address, chip_byte, image_byte
        text = (f"{memory} memory content (0x{chip_byte:02X}) differs from file content "
                f"(0x{image_byte:02X}) at address 0x{address:X}.")
        super().__init__(f"verify {memory.lower()}", [Message(text, 1, True)])


class Fuses(NamedTuple):
    """The fuse bytes; a byte the device does not have reads as it was left (0xFF)."""

    low: int
    high: int = 0xFF
    extended: int = 0xFF


ProgressCallback = Callable[[int], None]


class Programmer:
    """The programmer and the chip in its socket.

    Opening loads FlashetLib.so (``library``, else FLASHET_LIBPATH's, else the installed
    one) and its device database, then selects ``device`` by name or, without one, identifies
    the chip by its signature. Each operation opens the USB programmer and closes it again;
    nothing stays connected between calls. A failure raises FlashetError with the library's
    own texts. The library's state is process-wide: one Programmer may be open at a time, used
    from one thread.

    >>> with Programmer("ATmega328P") as programmer:
    ...     programmer.erase()
    ...     programmer.write_flash("blink.hex")
    ...     programmer.verify_flash("blink.hex")
    """

    def __init__(self, device: Optional[str] = None, *, clock: Optional[int] = None,
                 library: Union[str, "os.PathLike[str]", None] = None,
                 on_message: Optional[Callable[[Message], None]] = None) -> None:
        """device: the device name (letter case ignored), or None to identify the chip.
        clock: an ISP clock index 0..6 (see CLOCKS_KHZ) to set when opening.
        on_message: called with every message of the library, for a log."""
        self._wanted_device = device
        self._wanted_clock = clock
        self._library_path = Path(library) if library is not None else None
        self._on_message = on_message
        self._library: Optional[Library] = None
        self._heard: list[Message] = []

    # -- opening and closing ------------------------------------------------------------------

    def open(self) -> "Programmer":
        """Loads the library and the device database and selects the device."""
        if self._library is not None:
            return self
        library = Library.load(self._library_path or default_library_path())
        if library.in_use:
            raise FlashetError("open", [Message(
                "Another Programmer of this process is open; close it first.", 1, True)])
        library.in_use = True
        self._library = library
        library.listen(self._hear)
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
        if self._library is None:
            return
        self._library.listen(None)
        self._library.in_use = False
        self._library = None

    def __enter__(self) -> "Programmer":
        return self.open()

    def __exit__(self, kind: Optional[type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    # -- the device -----------------------------------------------------------------------------

    @property
    def device(self) -> str:
        """The name of the selected device, as the device database spells it."""
        library = self._open_library()
        library.cdll.MCS_GetDeviceName(ctypes.byref(library.device_name))
        return (library.device_name.value or b"").decode("utf-8", errors="replace")

    def select(self, name: str) -> str:
        """Selects the device of this name (letter case ignored) without reading the chip."""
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
        signature = self.read_signature()
        self._call("identify the chip", self._open_library().cdll.MCS_FindDeviceBySignature,
                   *signature)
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
        self._write("Flash", self._open_library().cdll.MCS_WriteFlash, image, progress)

    def write_eeprom(self, image: Image, *, progress: Optional[ProgressCallback] = None) -> None:
        """Writes image into the EEPROM from address 0."""
        self._write("EEPROM", self._open_library().cdll.MCS_WriteEEPROM, image, progress)

    def read_flash(self, path: Union[str, "os.PathLike[str]", None] = None, *,
                   progress: Optional[ProgressCallback] = None) -> bytes:
        """The whole flash; also saved as an Intel HEX file at path when one is given."""
        return self._read("Flash", self._open_library().cdll.MCS_ReadFlash, path, progress)

    def read_eeprom(self, path: Union[str, "os.PathLike[str]", None] = None, *,
                    progress: Optional[ProgressCallback] = None) -> bytes:
        """The whole EEPROM; also saved as an Intel HEX file at path when one is given."""
        return self._read("EEPROM", self._open_library().cdll.MCS_ReadEEPROM, path, progress)

    def verify_flash(self, image: Image) -> None:
        """Raises VerificationError at the first byte where the flash differs from image
        (bytes or an Intel HEX file)."""
        self._verify("Flash", self.read_flash(), image)

    def verify_eeprom(self, image: Image) -> None:
        """Raises VerificationError at the first byte where the EEPROM differs from image."""
        self._verify("EEPROM", self.read_eeprom(), image)

    # -- fuse and lock bytes --------------------------------------------------------------------

    def read_fuses(self) -> Fuses:
        """The fuse bytes the device has (a bit value 0 means programmed)."""
        low, high, extended = ctypes.c_uint8(0xFF), ctypes.c_uint8(0xFF), ctypes.c_uint8(0xFF)
        self._call("read the fuse bits", self._open_library().cdll.MCS_ReadFuseBits,
                   ctypes.byref(low), ctypes.byref(high), ctypes.byref(extended))
        return Fuses(low.value, high.value, extended.value)

    def write_fuses(self, low: int, high: int = 0xFF, extended: int = 0xFF) -> None:
        """Writes the fuse bytes the device has; the others are not sent."""
        for value in (low, high, extended):
            _check_byte(value)
        self._call("write the fuse bits", self._open_library().cdll.MCS_WriteFuseBits,
                   low, high, extended)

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

    def _hear(self, message: Message) -> None:
        self._heard.append(message)
        if self._on_message is not None:
            self._on_message(message)

    def _call(self, operation: str, function: Callable[..., int], *arguments: object,
              progress: Optional[ProgressCallback] = None) -> None:
        """Calls an export that gives a Boolean result; raises FlashetError with the messages
        it sent when the result is 0, or the progress callable's own exception."""
        self._heard = []
        raised: list[BaseException] = []

        def report(percent: int) -> None:
            if progress is not None and not raised:
                try:
                    progress(int(percent))
                except BaseException as problem:  # re-raised once the library returned
                    raised.append(problem)

        if function.argtypes and function.argtypes[-1] is PROGRESS_PROC:
            callback = PROGRESS_PROC(report) if progress is not None else PROGRESS_PROC()
            arguments = (*arguments, callback)
        succeeded = function(*arguments) == 1
        if raised:
            raise raised[0]
        if not succeeded:
            raise FlashetError(operation, self._heard)

    def _write(self, memory: str, function: Callable[..., int], image: Image,
               progress: Optional[ProgressCallback]) -> None:
        with _image_file(image) as path:
            self._call(f"write {memory.lower()}", function, os.fsencode(path), progress=progress)

    def _read(self, memory: str, function: Callable[..., int],
              path: Union[str, "os.PathLike[str]", None],
              progress: Optional[ProgressCallback]) -> bytes:
        if path is not None:
            self._call(f"read {memory.lower()}", function, os.fsencode(path), progress=progress)
            return _intel_hex.read(path)
        with tempfile.TemporaryDirectory(prefix="flashet-") as folder:
            file = Path(folder) / f"{memory.lower()}.hex"
            self._call(f"read {memory.lower()}", function, os.fsencode(file), progress=progress)
            return _intel_hex.read(file)

    @staticmethod
    def _verify(memory: str, chip: bytes, image: Image) -> None:
        expected = _image_bytes(image)
        for address, wanted in enumerate(expected):
            actual = chip[address] if address < len(chip) else 0xFF
            if actual != wanted:
                raise VerificationError(memory, address, actual, wanted)


def _check_byte(value: int) -> None:
    if not 0 <= value <= 0xFF:
        raise ValueError(f"{value} is not a byte (0 to 255)")


def _image_bytes(image: Image) -> bytes:
    if isinstance(image, (bytes, bytearray, memoryview)):
        return bytes(image)
    return _intel_hex.read(image)


class _image_file:
    """The image as a file the library can load: a path as given, bytes in a temporary HEX file."""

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
