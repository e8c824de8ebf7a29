"""The exceptions of the module: FlashetError and the subclasses a script catches by cause.

Each carries the library's own texts: str() gives its error messages, .messages every message
the library sent during the failed call."""
from __future__ import annotations

import re
from typing import Optional, Sequence

from ._library import Message


class FlashetError(Exception):
    """An operation failed. str() gives the library's error texts; .messages holds every
    message the library sent during the operation."""

    def __init__(self, operation: str, messages: Sequence[Message]) -> None:
        self.operation = operation
        self.messages = list(messages)
        errors = [message.text for message in self.messages if message.kind == 1 and message.text]
        super().__init__(" ".join(errors) if errors else f"{operation} failed.")


class ProgrammerNotFoundError(FlashetError):
    """No programmer answered (none attached, or none with the serial number or path asked for)."""


class NoChipError(FlashetError):
    """The programmer answered but the chip did not: none in the socket, wiring, power, clock."""


class DeviceNotFoundError(FlashetError):
    """The device database knows no device of that name, or of the chip's signature."""


class ImageError(FlashetError):
    """The image file could not be read, is malformed, or does not fit the memory."""


class VerificationError(FlashetError):
    """The chip's memory differs from the image: .address, .chip_byte and .image_byte give
    the first difference."""

    def __init__(self, operation: str, messages: Sequence[Message], address: int, chip_byte: int,
                 image_byte: int) -> None:
        self.address, self.chip_byte, self.image_byte = address, chip_byte, image_byte
        super().__init__(operation, messages)


_CHIP_TEXTS = ("Entering programming mode failed.", "Chip not found!")
_DIFFERENCE = re.compile(r"(?:Flash|EEPROM) memory content \(0x([0-9A-F]{2})\) differs from file "
                         r"content \(0x([0-9A-F]{2})\) at address 0x([0-9A-F]+)\.")


def _names_image(text: str, image: Optional[str]) -> bool:
    return (text.startswith(("Out of range.", "File content is too big"))
            or (image is not None and f"'{image}'" in text))


def error_for(operation: str, messages: Sequence[Message],
              image: Optional[str] = None) -> FlashetError:
    """The exception for a failed call from the messages it caused; `image` is the path of the
    image file the call was given, if any."""
    errors = [message.text for message in messages if message.kind == 1]
    for text in errors:
        difference = _DIFFERENCE.fullmatch(text)
        if difference:
            chip, wanted, address = (int(group, 16) for group in difference.groups())
            return VerificationError(operation, messages, address, chip, wanted)
    if "Programmer not found!" in errors:
        return ProgrammerNotFoundError(operation, messages)
    if any(text in _CHIP_TEXTS for text in errors):
        return NoChipError(operation, messages)
    if any(text.startswith("Device ") and text.endswith(("not known.", "is not known!"))
           for text in errors):
        return DeviceNotFoundError(operation, messages)
    if any(_names_image(text, image) for text in errors):
        return ImageError(operation, messages)
    return FlashetError(operation, messages)
