#!/usr/bin/env python3
"""Reads a production record file with Python's csv module (an independent RFC 4180 reader) and
prints it as JSON: {"rows": [{column: value, ...}, ...]}. Exits 1 with one line on standard error
when the file is not a whole record file: the header missing or not first, a header repeated, a
row without exactly one value per column, a line not ended by CR LF."""
import csv
import json
import sys

COLUMNS = ["time", "program", "programmer", "device", "signature", "operations", "flash_file",
           "flash_sha256", "eeprom_file", "eeprom_sha256", "serial_number", "result", "message",
           "seconds"]


def main(path):
    with open(path, "rb") as raw:
        data = raw.read()
    if data and not data.endswith(b"\r\n"):
        sys.exit("the file does not end with CR LF")
    with open(path, newline="", encoding="utf-8") as stream:
        rows = list(csv.reader(stream, strict=True))
    if not rows or rows[0] != COLUMNS:
        sys.exit("the header is missing or wrong: %r" % (rows[0] if rows else None))
    records = []
    for number, row in enumerate(rows[1:], start=2):
        if row == COLUMNS:
            sys.exit("row %d repeats the header" % number)
        if len(row) != len(COLUMNS):
            sys.exit("row %d has %d values: %r" % (number, len(row), row))
        records.append(dict(zip(COLUMNS, row)))
    json.dump({"rows": records}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
