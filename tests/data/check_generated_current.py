#!/usr/bin/env python3
"""Fails when the committed devices.xml is not what the generator makes from the device data.

    check_generated_current.py GENERATOR COMMITTED_XML DATA_DIR [DATA_DIR ...]

The first DATA_DIR that holds atdf/ is used. When none does the check cannot run: it says so
and exits with 77, which CTest reports as skipped, except in CI (environment CI=true), where the
sources must be there and their absence fails the check.
"""

import difflib
import os
import subprocess
import sys
import tempfile

SKIPPED = 77


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    generator, committed, candidates = argv[1], argv[2], argv[3:]
    data_dir = next((d for d in candidates if os.path.isdir(os.path.join(d, "atdf"))), None)
    if data_dir is None:
        where = ", ".join(candidates)
        if os.environ.get("CI", "").lower() == "true":
            print(f"failed: no AVR device data (atdf/, avrdude/) in {where}; CI must provide "
                  "it (set FLASHET_AVR_SOURCES, see data/SOURCES.md)")
            return 1
        print(f"skipped: no AVR device data (atdf/, avrdude/) in {where}; configure with "
              "-DFLASHET_AVR_SOURCES=DIR to run this check (see data/SOURCES.md)")
        return SKIPPED

    with tempfile.TemporaryDirectory() as temp:
        fresh = os.path.join(temp, "devices.xml")
        run = subprocess.run([sys.executable, generator, data_dir, "-o", fresh],
                             capture_output=True, text=True, check=False)
        if run.returncode != 0:
            print(f"the generator failed on {data_dir}:\n{run.stderr}")
            return 1
        with open(fresh, encoding="ascii") as fresh_file:
            fresh_lines = fresh_file.readlines()
    with open(committed, encoding="ascii", errors="replace") as committed_file:
        committed_lines = committed_file.readlines()

    if fresh_lines == committed_lines:
        print(f"{committed} is current ({len(committed_lines)} lines, data from {data_dir})")
        return 0
    diff = list(difflib.unified_diff(committed_lines, fresh_lines, committed, "regenerated", n=2))
    sys.stdout.writelines(diff[:60])
    if len(diff) > 60:
        print(f"... {len(diff) - 60} more diff lines")
    print(f"{committed} differs from the generator's output: run {generator} {data_dir} "
          f"and commit the result")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
