"""How a script's calls behave around the library: Ctrl+C, exceptions of its callbacks, threads,
a Programmer dropped without close(), the exception types, images the library reads."""
from __future__ import annotations

import gc
import os
import signal
import threading
from pathlib import Path

import pytest

import flashet
from hex_bytes import hex_bytes


def _interrupt_once(sent: list[bool]) -> None:
    if not sent:
        sent.append(True)
        os.kill(os.getpid(), signal.SIGINT)


@pytest.mark.parametrize("callback", ["on_message", "progress"])
def test_ctrl_c_during_a_write_raises_keyboard_interrupt(chip, firmware, callback) -> None:
    sent: list[bool] = []
    interrupt = lambda *_: _interrupt_once(sent)  # noqa: E731
    options = {"on_message": interrupt} if callback == "on_message" else {}
    with flashet.Programmer("ATmega328P", **options) as programmer:
        with pytest.raises(KeyboardInterrupt):
            if callback == "progress":
                programmer.write_flash(firmware / "atmega328p_blink.hex", progress=interrupt)
            else:
                programmer.write_flash(firmware / "atmega328p_blink.hex")
        assert sent
        programmer.erase()  # the Programmer goes on working
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_an_exception_in_on_message_is_raised_after_the_call(chip) -> None:
    class Stop(Exception):
        pass

    def refuse(message: flashet.Message) -> None:
        raise Stop(message.text)

    with flashet.Programmer("ATmega328P") as programmer:
        programmer._on_message = refuse
        with pytest.raises(Stop):
            programmer.erase()
        programmer._on_message = None
        programmer.erase()
    assert set(hex_bytes_of_chip(chip)) == {0xFF}


def hex_bytes_of_chip(chip) -> bytes:
    dump = Path(chip.folder) / "dump.hex"
    chip.sim("dump", "--flash", str(dump))
    return hex_bytes(dump)


def test_a_dropped_programmer_is_released_when_collected(chip) -> None:
    flashet.Programmer("ATmega328P").open()  # never closed, no name keeps it
    gc.collect()
    with flashet.Programmer("ATmega328P") as programmer:
        assert programmer.device == "ATmega328P"


def test_a_programmer_kept_alive_still_locks_out_a_second(chip) -> None:
    first = flashet.Programmer("ATmega328P").open()
    gc.collect()
    with pytest.raises(flashet.FlashetError, match="Another Programmer"):
        flashet.Programmer("ATmega328P").open()
    first.close()


def test_each_thread_gets_the_messages_of_its_own_calls(chip) -> None:
    heard: dict[str, list[str]] = {"A": [], "B": []}
    start = threading.Barrier(len(heard))
    with flashet.Programmer("ATmega328P") as programmer:
        def search(thread: str) -> None:
            start.wait()
            for round_number in range(1000):
                try:
                    programmer.select(f"Nothing{thread}{round_number}")
                except flashet.DeviceNotFoundError as error:
                    heard[thread].append(str(error))

        threads = [threading.Thread(target=search, args=(name,)) for name in heard]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    for name, errors in heard.items():
        assert errors == [f"Device Nothing{name}{i} is not known!" for i in range(1000)]


@pytest.mark.parametrize("fault, error_type", [
    ("--no-programmer", flashet.ProgrammerNotFoundError),
    ("--no-chip", flashet.NoChipError),
])
def test_failures_raise_the_subclass_of_their_cause(chip, fault, error_type) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        chip.sim("fault", fault)
        with pytest.raises(error_type):
            programmer.erase()


def test_an_unknown_signature_is_a_device_not_found(chip) -> None:
    chip.sim("set", "--signature", "1E", "99", "99")
    with pytest.raises(flashet.DeviceNotFoundError, match="not known"):
        flashet.Programmer().open()


def test_verify_reads_an_elf_image_through_the_library(chip, firmware) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        programmer.erase()
        programmer.write_flash(firmware / "atmega328p_blink.elf")
        programmer.verify_flash(firmware / "atmega328p_blink.elf")
        programmer.verify_flash(firmware / "atmega328p_blink.hex")
        programmer.erase()
        with pytest.raises(flashet.VerificationError) as raised:
            programmer.verify_flash(firmware / "atmega328p_blink.elf")
    expected = hex_bytes(firmware / "atmega328p_blink.hex")
    assert (raised.value.address, raised.value.chip_byte, raised.value.image_byte) == (
        0, 0xFF, expected[0])


@pytest.mark.parametrize("operation", ["write_flash", "verify_flash"])
def test_data_far_beyond_the_memory_is_an_image_error(chip, tmp_path, operation) -> None:
    far = tmp_path / "far.hex"
    # Data at 0xFFFFFFF0: an extended linear address record 0xFFFF, then 16 bytes at 0xFFF0.
    far.write_text(":02000004FFFFFC\n:10FFF000000102030405060708090A0B0C0D0E0F89\n"
                   ":00000001FF\n")
    with flashet.Programmer("ATmega328P") as programmer:
        with pytest.raises(flashet.ImageError, match="Out of range"):
            getattr(programmer, operation)(far)


@pytest.mark.parametrize("name", ["missing.hex", "missing.elf"])
def test_a_missing_image_is_an_image_error(chip, tmp_path, name) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        with pytest.raises(flashet.ImageError, match=name):
            programmer.verify_flash(tmp_path / name)


def test_the_version_is_the_library_s(chip) -> None:
    with flashet.Programmer("ATmega328P") as programmer:
        assert programmer._library.version() == flashet.__version__
    assert flashet.__version__.count(".") == 2


def test_attached_programmers_are_listed_and_picked_by_serial_number(chip) -> None:
    attached = flashet.list_programmers()
    assert [entry.serial_number for entry in attached] == [Path(chip.folder).name]
    with flashet.Programmer("ATmega328P", programmer=attached[0].serial_number) as programmer:
        programmer.erase()
    assert "FLASHET_PROGRAMMER" not in os.environ
    with flashet.Programmer("ATmega328P", programmer=attached[0].path) as programmer:
        programmer.erase()
    with flashet.Programmer("ATmega328P", programmer="NO-SUCH-SERIAL") as programmer:
        with pytest.raises(flashet.ProgrammerNotFoundError):
            programmer.erase()
