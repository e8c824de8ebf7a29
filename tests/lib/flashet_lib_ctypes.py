"""FlashetLib.so from Python's standard ctypes, as a production script drives it: erase, write
an avr-gcc image, read the flash back and compare byte for byte (with a HEX reader of its own).

    python3 flashet_lib_ctypes.py <FlashetLib.so> <flash.hex> <work folder>

Prints every message and "DONE"; exit code 0 only when everything matched.
"""
import ctypes
import os
import sys

MESSAGE_PROC = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_int)
PROGRESS_PROC = ctypes.CFUNCTYPE(None, ctypes.c_int32)


def read_intel_hex(path):
    """Address -> byte of every data record, with extended segment and linear addresses."""
    memory, base = {}, 0
    with open(path, "r", encoding="ascii") as lines:
        for line in lines:
            line = line.strip()
            if not line:
                continue
            record = bytes.fromhex(line[1:])
            if sum(record) & 0xFF:
                raise ValueError(f"checksum error in {path}: {line}")
            count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
            data = record[4:4 + count]
            if kind == 0:
                for offset, value in enumerate(data):
                    memory[base + address + offset] = value
            elif kind == 1:
                break
            elif kind == 2:
                base = ((data[0] << 8) | data[1]) << 4
            elif kind == 4:
                base = ((data[0] << 8) | data[1]) << 16
    return memory


def main():
    library_path, flash_file, folder = sys.argv[1:4]
    lib = ctypes.CDLL(library_path)
    lib.MCS_SetMessageProc.argtypes = [MESSAGE_PROC]
    lib.MCS_SetMessageProc.restype = None
    for name in ("MCS_OpenMCLibrary", "MCS_ChipErase"):
        getattr(lib, name).argtypes = []
        getattr(lib, name).restype = ctypes.c_uint8
    byte_out = ctypes.POINTER(ctypes.c_uint8)
    lib.MCS_ReadSignature.argtypes = [byte_out, byte_out, byte_out]
    lib.MCS_ReadSignature.restype = ctypes.c_uint8
    lib.MCS_FindDeviceBySignature.argtypes = [ctypes.c_uint32] * 3
    lib.MCS_FindDeviceBySignature.restype = ctypes.c_uint8
    lib.MCS_GetDeviceName.argtypes = [ctypes.POINTER(ctypes.c_char_p)]
    lib.MCS_GetDeviceName.restype = None
    for name in ("MCS_WriteFlash", "MCS_ReadFlash"):
        getattr(lib, name).argtypes = [ctypes.c_char_p, PROGRESS_PROC]
        getattr(lib, name).restype = ctypes.c_uint8

    heard = []

    def hear(text, kind, line_end):
        heard.append((kind, text.decode("utf-8")))
        print(f"MSG {kind} {line_end} {text.decode('utf-8')}")

    message_proc = MESSAGE_PROC(hear)  # kept alive for as long as the library may call it
    percentages = []
    progress_proc = PROGRESS_PROC(percentages.append)

    def expect(condition, what):
        print(f"STEP {what} {'ok' if condition else 'failed'}")
        if not condition:
            sys.exit(1)

    lib.MCS_SetMessageProc(message_proc)
    expect(lib.MCS_OpenMCLibrary() == 1, "open")
    b1, b2, b3 = ctypes.c_uint8(), ctypes.c_uint8(), ctypes.c_uint8()
    expect(lib.MCS_ReadSignature(ctypes.byref(b1), ctypes.byref(b2), ctypes.byref(b3)) == 1,
           "read-signature")
    expect(lib.MCS_FindDeviceBySignature(b1.value, b2.value, b3.value) == 1, "find-by-signature")
    name = ctypes.c_char_p()
    lib.MCS_GetDeviceName(ctypes.byref(name))
    print(f"DEVICE {name.value.decode('utf-8')}")
    expect(lib.MCS_ChipErase() == 1, "erase")
    expect(lib.MCS_WriteFlash(flash_file.encode(), progress_proc) == 1, "write-flash")
    expect(len(percentages) > 0 and percentages == sorted(percentages), "progress")
    read_back = os.path.join(folder, "python-read.hex")
    expect(lib.MCS_ReadFlash(read_back.encode(), PROGRESS_PROC()) == 1, "read-flash")

    written, chip = read_intel_hex(flash_file), read_intel_hex(read_back)
    differences = [a for a, value in written.items() if chip.get(a, 0xFF) != value]
    untouched = [a for a, value in chip.items() if a not in written and value != 0xFF]
    expect(not differences, f"read-back-matches-file (first difference {differences[:1]})")
    expect(not untouched, "rest-of-flash-erased")
    expect(max(chip) + 1 == 32768, "whole-flash-read")
    expect(any(kind == 2 for kind, _ in heard), "success-messages-heard")
    print("DONE")


if __name__ == "__main__":
    main()
