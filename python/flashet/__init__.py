"""Program AVR microcontrollers through the Flashet USB programmer, from Python.

A thin, Pythonic layer over FlashetLib.so (see FlashetLib(3)) with ctypes::

    import flashet

    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        programmer.write_flash("blink.hex", progress=lambda percent: print(percent, "%"))
        programmer.verify_flash("blink.hex")
        eeprom = programmer.read_eeprom()          # bytes

Failures raise FlashetError carrying the library's own message texts. Without a programmer,
FLASHET_LIBPATH=/usr/lib/flashet-sim/ and FLASHET_SIM_CHIP=<folder> use a virtual one (see
flashet-sim(1)).
"""
from ._library import Message, default_library_path
from .programmer import (CLOCKS_KHZ, FlashetError, Fuses, Image, Programmer,
                         VerificationError)

__license__ = "MIT"

__all__ = ["CLOCKS_KHZ", "FlashetError", "Fuses", "Image", "Message", "Programmer",
           "VerificationError", "default_library_path"]
