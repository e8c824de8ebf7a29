#!/usr/bin/env python3
"""Generates the shipped device database AVR/devices.xml.

    generate_devices.py --sources AVR_DATA_DIR [-o OUTPUT]
    generate_devices.py AVR_DATA_DIR [-o OUTPUT]

AVR_DATA_DIR holds atdf/*.atdf (Microchip device files) and avrdude/avrdude.conf.in (avrdude's
part database); data/SOURCES.md names the public repositories and commits they come from.
Without it the environment's FLASHET_AVR_SOURCES is used. Every ATDF device with an ISP interface
is described. The generator stops with a message naming the device when the sources disagree
or a field could not be described soundly, and then writes nothing.
"""

import argparse
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from devicegen import avrdude_parts, device_model, devices_xml  # noqa: E402
from devicegen.atdf_device import AtdfError, read_atdf  # noqa: E402
from devicegen.avrdude_parts import ConfError  # noqa: E402
from devicegen.device_model import ModelError  # noqa: E402
from devicegen.devices_xml import XmlTextError  # noqa: E402
from devicegen.fuse_fields import FieldError  # noqa: E402

DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "AVR", "devices.xml")


def has_isp(path):
    root = ET.parse(path).getroot()
    return root.find("devices/device/interfaces/interface[@type='isp']") is not None


def build_entries(avr_data):
    atdf_dir = os.path.join(avr_data, "atdf")
    conf_path = os.path.join(avr_data, "avrdude", "avrdude.conf.in")
    with open(conf_path, encoding="utf-8") as conf:
        parts = avrdude_parts.parts_by_desc(conf.read())

    entries = []
    for file_name in sorted(os.listdir(atdf_dir)):
        path = os.path.join(atdf_dir, file_name)
        if not file_name.endswith(".atdf") or not has_isp(path):
            continue
        atdf = read_atdf(path)
        part = parts.get(atdf.name)
        if part is None:
            raise ModelError(f"{atdf.name}: no avrdude part with this description")
        try:
            entries.append(device_model.build_entry(atdf, part))
        except FieldError as error:
            raise ModelError(f"{atdf.name}: {error}") from None
    if not entries:
        raise ModelError(f"no ISP device found in {atdf_dir}")
    return device_model.ordered(entries)


def write_atomically(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    handle, temp = tempfile.mkstemp(dir=folder, prefix=".devices-", suffix=".tmp")
    try:
        with os.fdopen(handle, "w", encoding="ascii", newline="\n") as out:
            out.write(text)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("avr_data", nargs="?", default=None,
                        help="folder with atdf/ and avrdude/ (the same as --sources)")
    parser.add_argument("--sources", default=None,
                        help="folder with atdf/ and avrdude/ (see data/SOURCES.md)")
    parser.add_argument("-o", "--output", default=DEFAULT_OUTPUT,
                        help="file to write (default: %(default)s)")
    args = parser.parse_args(argv)
    sources = args.sources or args.avr_data or os.environ.get("FLASHET_AVR_SOURCES")
    if not sources:
        parser.error("no device data folder: pass --sources DIR or set FLASHET_AVR_SOURCES "
                     "(data/SOURCES.md says where the files come from)")
    try:
        entries = build_entries(sources)
        text = devices_xml.document_text(entries)
    except (AtdfError, ConfError, ModelError, XmlTextError, OSError, ET.ParseError) as error:
        print(f"generate_devices: {error}", file=sys.stderr)
        return 1
    write_atomically(args.output, text)
    print(f"generate_devices: {len(entries)} devices written to {args.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
