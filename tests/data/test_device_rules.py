"""Shows that check_device_rules catches each kind of fault, by breaking the shipped file.

    DEVICES_XML=<path> python3 -m unittest test_device_rules
"""

import os
import re
import tempfile
import unittest

import check_device_rules

DEVICES_XML = os.environ.get("DEVICES_XML", os.path.join(
    os.path.dirname(__file__), "..", "..", "data", "AVR", "devices.xml"))


def _first(pattern, replacement):
    return lambda text: re.sub(pattern, replacement, text, count=1, flags=re.S)


def _swap_names(a, b):
    def mutate(text):
        return (text.replace(f"<NAME>{a}</NAME>", "<NAME>@@</NAME>", 1)
                    .replace(f"<NAME>{b}</NAME>", f"<NAME>{a}</NAME>", 1)
                    .replace("<NAME>@@</NAME>", f"<NAME>{b}</NAME>", 1))
    return mutate


# (what is broken, how, a piece of the problem it must give)
FAULTS = [
    ("lockout field left enabled", _first(r"\s*<DISABLED/>", ""), "DISABLED must be set exactly"),
    ("harmless field disabled", _first(r"(<NAME>EESAVE</NAME>)", r"\1<DISABLED/>"),
     "DISABLED must be set exactly"),
    ("value outside its mask", _first(r'(<MASK>0x06</MASK>\s*<VALUES>\s*<VALUE V=")0x06', r"\g<1>0x07"),
     "outside mask 0x06"),
    ("factory state not listed", _first(r'(<NAME>ATmega328P</NAME>.*?<NAME>SUT_CKSEL</NAME>.*?)\s*<VALUE V="0x22"[^>]*/>',
                                        r"\1"), "factory state 0x22 is not among the values"),
    ("combination without a value", _first(r'\s*<VALUE V="0x[0-9A-F]+" TEXT="Reserved \(0x[0-9A-F]+\)"/>', ""),
     "combination(s) of mask"),
    ("entity in a text", _first(r'TEXT="', 'TEXT="A &amp; '), "holds '&'"),
    ("name not first", _first(r"(<NAME>ATtiny85</NAME>)\s*(<SIGNATURE>.*?</SIGNATURE>)", r"\2\1"),
     "ATtiny85: NAME missing or not first"),
    ("variant before its generic part", _swap_names("ATmega8", "ATmega8A"), "the generic part must come first"),
    ("name given twice", _first(r"<NAME>ATmega8A</NAME>", "<NAME>atmega8</NAME>"), "name given twice"),
    ("pattern one bit short", _first(r'READ="0101 ', 'READ="010 '), "exactly 32 bit characters"),
    ("write data outside the last byte", _first(r'WRITE="1010 1100 1010 0000 xxxx xxxx',
                                                 'WRITE="1010 1100 1010 0000 iiii xxxx'),
     "data in the last byte only"),
    ("field bit not written", _first(r'(<LOW [^>]*WRITE="[^"]*)iiii iiii"', r'\g<1>iiii iii1"'),
     "field bit 0 is not carried"),
    ("overlapping masks", _first(r"(<NAME>CKOUT</NAME>\s*<CONTROL_TYPE>CHECK</CONTROL_TYPE>\s*<MASK>)0x40",
                                 r"\g<1>0x80"), "overlaps another field"),
    ("unknown control type", _first(r"<CONTROL_TYPE>COMBO<", "<CONTROL_TYPE>combo<"), "CONTROL_TYPE 'combo'"),
    ("mask not a number", _first(r"<MASK>0x80<", "<MASK>0xZZ<"), "is not integer text"),
    ("fuse bytes renamed", _first(r"<EXTENDED (.*?)</EXTENDED>", r"<EXT \1</EXT>"), "LOW, HIGH, EXTENDED"),
    ("datasheet size wrong", _first(r"(<NAME>ATtiny85</NAME>.*?<FLASH_MEMORY_SIZE>)8192", r"\g<1>4096"),
     "ATtiny85: flash 4096 is not 8192"),
    ("paged flag wrong", _first(r"(<NAME>ATtiny12</NAME>.*?<FLASH_PAGED>)0", r"\g<1>1"),
     "ATtiny12: paged True is not False"),
    ("ready polling on a part without RDY/BSY", _first(r"(<NAME>ATmega8</NAME>.*?</EEPROM_MEMORY_SIZE>)",
                                                        r"\1<POLL_RDY/>"), "ATmega8: POLL_RDY True is not False"),
    ("lock byte missing", _first(r"<LOCKBITS .*?</LOCKBITS>", ""), "LOCKBITS missing"),
    ("signature byte too big", _first(r"<BYTE3>0x[0-9A-F]+</BYTE3>", "<BYTE3>256</BYTE3>"), "outside 0..255"),
]


def _excerpt(text, names):
    """The shipped file cut down to the named devices, in file order, to keep the checks quick."""
    head, _, rest = text.partition("  <DEVICE>")
    blocks = ("  <DEVICE>" + rest).split("  </DEVICE>\n")
    kept = []
    for block in blocks:
        name = re.search(r"<NAME>(.*?)</NAME>", block)
        if name and name[1] in names:
            kept.append(block + "  </DEVICE>\n")
    return head + "".join(kept) + "</DEVICES>\n"


# Every device a fault below is made in, and those the checker knows datasheet facts of.
EXCERPT = set(check_device_rules.DATASHEET) | {"AT90CAN32", "ATmega8A"}


class DeviceRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(DEVICES_XML, encoding="ascii") as shipped:
            cls.shipped = shipped.read()
        cls.text = _excerpt(cls.shipped, EXCERPT)

    def problems_of(self, text, min_devices=len(EXCERPT)):
        with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="ascii") as broken:
            broken.write(text)
            broken.flush()
            return check_device_rules.check_file(broken.name, min_devices)

    def test_the_shipped_file_keeps_every_rule(self):
        self.assertEqual(self.problems_of(self.shipped, 155), [])
        self.assertEqual(self.text.count("<DEVICE>"), len(EXCERPT))
        self.assertEqual(self.problems_of(self.text), [])

    def test_too_few_devices_is_reported(self):
        self.assertTrue(any("only" in p for p in self.problems_of(self.text, 155)))

    def test_each_broken_rule_is_reported(self):
        for label, mutate, expected in FAULTS:
            with self.subTest(label):
                broken = mutate(self.text)
                self.assertNotEqual(broken, self.text, "the mutation did not apply")
                problems = self.problems_of(broken)
                self.assertTrue(any(expected in p for p in problems),
                                f"expected a problem with {expected!r}, got {problems[:5]}")


if __name__ == "__main__":
    unittest.main()
