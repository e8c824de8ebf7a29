"""Program AVR microcontrollers through the Flashet USB programmer, from Python.

A thin, Pythonic layer over FlashetLib.so (see FlashetLib(3)) with ctypes::

    import flashet

    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        programmer.write_flash("blink.elf", progress=lambda percent: print(percent, "%"))
        programmer.verify_flash("blink.elf")
        eeprom = programmer.read_eeprom()          # bytes

Failures raise FlashetError carrying the library's own message texts, as the subclass naming the
cause where there is one: ProgrammerNotFoundError, NoChipError, DeviceNotFoundError, ImageError,
VerificationError. list_programmers() names the attached programmers; Programmer(...,
programmer=serial number or path) picks one. Without a programmer,
FLASHET_LIBPATH=/usr/lib/flashet-sim/ and FLASHET_SIM_CHIP=<folder> use a virtual one (see
flashet-sim(1)).
"""
from ._library import Message, default_library_path
from .errors import (DeviceNotFoundError, FlashetError, ImageError, NoChipError,
                     ProgrammerNotFoundError, VerificationError)
from .programmer import CLOCKS_KHZ, Fuses, Image, Programmer
from .programmers import AttachedProgrammer, list_programmers

#: The module's version; the same as FlashetLib's (FLASHET_LIB_VERSION).
__version__ = "0.1.0"
__license__ = "MIT"

__all__ = ["AttachedProgrammer", "CLOCKS_KHZ", "DeviceNotFoundError", "FlashetError", "Fuses",
           "Image", "ImageError", "Message", "NoChipError", "Programmer",
           "ProgrammerNotFoundError", "VerificationError", "__version__", "default_library_path",
           "list_programmers"]
