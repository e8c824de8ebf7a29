"""flashet.Programmer against the virtual programmer, through the real FlashetLib.so."""
from __future__ import annotations

from pathlib import Path

import pytest

import flashet
from hex_bytes import hex_bytes


def dumped(chip, memory: str, tmp_path: Path) -> bytes:
    """The chip's memory as flashet-sim sees it, independent of the library."""
    chip.sim("dump", f"--{memory}", str(tmp_path / f"dump-{memory}.hex"))
    return hex_bytes(tmp_path / f"dump-{memory}.hex")


def test_identifies_the_chip_by_its_signature(chip) -> None:
    with flashet.Programmer() as programmer:
        assert programmer.device == "ATmega328P"
        assert programmer.read_signature() == bytes([0x1E, 0x95, 0x0F])


def test_selects_a_device_by_name_in_any_letter_case(chip) -> None:
    with flashet.Programmer("atmega328p") as programmer:
        assert programmer.device == "ATmega328P"


def test_writes_an_avr_gcc_image_from_its_path_and_verifies_it(chip, firmware, tmp_path) -> None:
    image = firmware / "atmega328p_blink.hex"
    percentages: list[int] = []
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        programmer.write_flash(image, progress=percentages.append)
        programmer.verify_flash(image)
        read_back = programmer.read_flash(tmp_path / "read.hex")
    expected = hex_bytes(image)
    assert read_back[:len(expected)] == expected
    assert read_back[len(expected):] == b"\xff" * (32768 - len(expected))
    assert dumped(chip, "flash", tmp_path) == read_back
    assert hex_bytes(tmp_path / "read.hex") == read_back
    assert percentages and percentages == sorted(percentages) and percentages[-1] <= 100


@pytest.mark.parametrize("memory, size", [("flash", 32768), ("eeprom", 1024)])
def test_bytes_in_bytes_out(chip, tmp_path, memory: str, size: int) -> None:
    data = bytes((7 * i + 3) & 0xFF for i in range(300))
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        getattr(programmer, f"write_{memory}")(data)
        read_back = getattr(programmer, f"read_{memory}")()
    assert len(read_back) == size
    assert read_back[:300] == data
    assert dumped(chip, memory, tmp_path)[:300] == data


def test_a_difference_raises_with_the_first_address(chip) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        programmer.write_flash(b"\x01\x02\x03\x04")
        with pytest.raises(flashet.VerificationError) as raised:
            programmer.verify_flash(b"\x01\x02\x0c\x04")
    assert (raised.value.address, raised.value.chip_byte, raised.value.image_byte) == (2, 3, 0x0C)
    assert str(raised.value) == ("Flash memory content (0x03) differs from file content (0x0C) "
                                 "at address 0x2.")


def test_fuse_and_lock_bytes_round_trip(chip) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.write_fuses(0xE2, 0xD9, 0xFD)
        assert programmer.read_fuses() == flashet.Fuses(0xE2, 0xD9, 0xFD)
        programmer.write_lock(0xFC)
        assert programmer.read_lock() & 0x3F == 0x3C


_RSTDISBL_REFUSAL = "Fuse byte (high) 0x59 would change fuse bit RSTDISBL, which must not be changed!"
_RSTDISBL_WARNING = ("Warning: fuse bit RSTDISBL changes; the chip may then answer only to "
                     "high-voltage programming.")
_SPIEN_REFUSAL = "Fuse byte (high) 0xF9 would change fuse bit SPIEN, which must not be changed!"


@pytest.mark.parametrize("high, options, refusal, warned, fuses_after", [
    (0x59, {}, _RSTDISBL_REFUSAL, False, "62 D9 FF"),
    (0x59, {"allow_lockout": False}, _RSTDISBL_REFUSAL, False, "62 D9 FF"),
    (0x59, {"allow_lockout": True}, None, True, "62 59 FF"),
    (0xF9, {"allow_lockout": True}, _SPIEN_REFUSAL, False, "62 D9 FF"),
], ids=["refused-by-default", "refused", "allowed", "spien-never"])
def test_protected_fuse_fields(chip, high, options, refusal, warned, fuses_after) -> None:
    heard: list[flashet.Message] = []
    with flashet.Programmer("ATmega328P", on_message=heard.append) as programmer:
        if refusal is None:
            programmer.write_fuses(0x62, high, 0xFF, **options)
        else:
            with pytest.raises(flashet.FlashetError) as raised:
                programmer.write_fuses(0x62, high, 0xFF, **options)
            assert str(raised.value) == refusal
    assert (_RSTDISBL_WARNING in [message.text for message in heard]) == warned
    shown = dict(line.split(": ", 1) for line in chip.sim("show").splitlines() if ": " in line)
    assert shown["fuses"] == fuses_after


@pytest.mark.parametrize("fault, operation, text", [
    ("--no-programmer", "erase", "Programmer not found!"),
    ("--no-chip", "erase", "Entering programming mode failed."),
    ("--no-programmer", "read_signature", "Programmer not found!"),
])
def test_failures_raise_with_the_library_s_own_text(chip, fault, operation, text) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        chip.sim("fault", fault)
        with pytest.raises(flashet.FlashetError, match=text) as raised:
            getattr(programmer, operation)()
    assert any(message.kind == 1 and text in message.text for message in raised.value.messages)


def test_identifying_without_a_programmer_fails_on_open(chip) -> None:
    chip.sim("fault", "--no-programmer")
    with pytest.raises(flashet.FlashetError, match="Programmer not found!"):
        flashet.Programmer().open()
    chip.sim("fault", "--clear")
    with flashet.Programmer() as programmer:  # the failed open left nothing behind
        assert programmer.device == "ATmega328P"


def test_a_missing_file_raises_and_writes_nothing(chip, tmp_path) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        with pytest.raises(flashet.FlashetError) as raised:
            programmer.write_flash(tmp_path / "missing.hex")
    assert "missing.hex" in str(raised.value)
    assert set(dumped(chip, "flash", tmp_path)) == {0xFF}


def test_an_unknown_device_raises_with_the_library_s_reason(chip) -> None:
    with pytest.raises(flashet.DeviceNotFoundError, match=r"^Device ATmega999 is not known!$"):
        flashet.Programmer("ATmega999").open()


def test_messages_reach_the_listener(chip) -> None:
    heard: list[flashet.Message] = []
    with flashet.Programmer("ATmega328P", on_message=heard.append) as programmer:
        programmer.erase()
    assert any(message.kind == 2 for message in heard), heard


def test_an_exception_in_the_progress_callable_is_raised_after_the_write(chip, firmware) -> None:
    def interrupt(percent: int) -> None:
        raise KeyboardInterrupt
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        with pytest.raises(KeyboardInterrupt):
            programmer.write_flash(firmware / "atmega328p_blink.hex", progress=interrupt)
        programmer.verify_flash(firmware / "atmega328p_blink.hex")  # the write was whole


def test_one_open_programmer_per_process(chip) -> None:
    with flashet.Programmer("ATmega328P"):
        with pytest.raises(flashet.FlashetError, match="Another Programmer"):
            flashet.Programmer("ATmega328P").open()
    with flashet.Programmer("ATmega328P") as programmer:
        assert programmer.device == "ATmega328P"


def test_a_closed_programmer_refuses_work(chip) -> None:
    programmer = flashet.Programmer("ATmega328P")
    with pytest.raises(flashet.FlashetError, match="not open"):
        programmer.erase()


@pytest.mark.parametrize("call", [
    lambda programmer: programmer.set_clock(7),
    lambda programmer: programmer.write_lock(256),
    lambda programmer: programmer.write_fuses(-1),
])
def test_out_of_range_arguments_raise_value_error(chip, call) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        with pytest.raises(ValueError):
            call(programmer)


def test_the_clock_is_kept_by_the_programmer(chip) -> None:
    with flashet.Programmer("ATmega328P", clock=6):
        pass
    assert "6" in [line.split()[-1] for line in chip.sim("show").splitlines() if "clock" in line]
