"""Unit tests of the device database generator (data/devicegen), on small made-up inputs.

Run with the generator's folder on the module path: python3 -m unittest test_devicegen
"""

import os
import tempfile
import textwrap
import unittest

from devicegen import avrdude_parts as ap
from devicegen import device_model, devices_xml, fuse_fields
from devicegen.atdf_device import AtdfError, BitField, Register, read_atdf

CONF = textwrap.dedent('''
    avrdude_conf_version = "@AVRDUDE_FULL_VERSION@";
    @HAVE_PARPORT_BEGIN@
    programmer # bsd
        id = "bsd";
        desc = "a parallel programmer; with a semicolon in its text";
        reset = 7;
    ;
    @HAVE_PARPORT_END@
    part # .base
        id = ".base";
        desc = "common";
        memory "lock"
            initval = 0xff;
            read = "0101.1000--0000.0000--0000.0000--oooo.oooo";
        ;
        memory "calibration"
            size = 1;
        ;
    ;
    part parent ".base" # m1
        desc = "ATmegaOne";
        id = "m1";
        signature = 0x1e 0x95 0x0f;
        memory "flash"
            size = 0x8000;
            page_size = 128;
            loadpage_lo = "0100.0000--000x.xxxx--xxaa.aaaa--iiii.iiii";
        ;
        memory "eeprom"
            size = 1024;
        ;
        memory "lfuse"
            initval = 0x62;
            read = "0101.0000--0000.0000--xxxx.xxxx--oooo.oooo";
            write = "1010.1100--1010.0000--xxxx.xxxx--iiii.iiii";
        ;
        memory "hfuse"
            initval = 0xd9;
            read = "0101.1000--0000.1000--xxxx.xxxx--oooo.oooo";
            write = "1010.1100--1010.1000--xxxx.xxxx--iiii.iiii";
        ;
        memory "efuse"
            initval = 0xff;
            read = "0 1 0 1  0 0 0 0  0 0 0 0  1 0 0 0  x x x x x x x x  o o o o o o o o";
            write = "1010.1100--1010.0100--xxxx.xxxx--xxxx.xiii";
        ;
    ;
    part parent "m1" # m1b
        desc = "ATmegaOneB";
        id = "m1b";
        signature = 0x1e 0x95 0x16;
        memory "efuse"
            write = "1010.1100--1010.0100--xxxx.xxxx--1111.iiii";
        ;
        memory "calibration" = NULL;
    ;
    part parent "m1" # m1c
        desc = "ATmegaOneC";
        id = "m1c";
        memory "efuse"
            write = "1010.1100--1010.0100--xxxx.xxxx--xxxx.x1ii";
        ;
    ;
''')


class AvrdudePartsTest(unittest.TestCase):
    def test_child_inherits_and_overrides_memories_field_by_field(self):
        part = ap.parts_by_desc(CONF)["ATmegaOneB"]
        efuse = part["memories"]["efuse"]
        self.assertEqual(ap.signature(part), [0x1E, 0x95, 0x16])
        self.assertEqual(str(efuse["write"][0]), "1010.1100--1010.0100--xxxx.xxxx--1111.iiii")
        self.assertEqual(str(efuse["initval"][0]), "0xff")          # from the parent's memory
        self.assertIn("lock", part["memories"])                      # from the grandparent
        self.assertNotIn("calibration", part["memories"])            # removed with = NULL
        self.assertIn("calibration", ap.parts_by_desc(CONF)["ATmegaOne"]["memories"])

    def test_programmer_blocks_and_placeholders_give_no_parts(self):
        self.assertEqual(sorted(ap.parts_by_desc(CONF)), ["ATmegaOne", "ATmegaOneB", "ATmegaOneC", "common"])

    def test_broken_inheritance_is_an_error(self):
        cases = {
            "unknown parent": 'part parent "nope"\n id = "a"; desc = "A";\n;',
            "loop": 'part parent "b"\n id = "a";\n;\npart parent "a"\n id = "b";\n;',
            "memory without name": 'part\n id = "a";\n memory flash\n size = 1;\n ;\n;',
        }
        for label, text in cases.items():
            with self.subTest(label), self.assertRaises(ap.ConfError):
                ap.resolve_parts(text)

    def test_patterns_in_both_spellings_become_32_bit_codes(self):
        cases = [
            (["0101.0000--0000.0000--xxxx.xxxx--oooo.oooo"], "0101 0000 0000 0000 xxxx xxxx oooo oooo"),
            (["0 1 0 1 0 0 0 0", "0 0 0 0 1 0 0 0", "x x x x x x x x", "o o o o o o o o"],
             "0101 0000 0000 1000 xxxx xxxx oooo oooo"),
            # Address bits, numbered or not, can only be 0 in a one-byte fuse memory.
            (["0 0 1 1 a0 0 0 0  0 0 0 0 0 0 0 0  0 0 0 0 a4 a3 a2 a1  o o o o o o o o"],
             "0011 0000 0000 0000 0000 0000 oooo oooo"),
            (["1100.0000--000x.xxaa--aaaa.aaaa--iiii.iiii"], "1100 0000 000x xx00 0000 0000 iiii iiii"),
        ]
        for values, expected in cases:
            with self.subTest(values=values):
                self.assertEqual(ap.fuse_pattern(ap.pattern_text(values)), expected)

    def test_malformed_patterns_are_errors(self):
        for bad in ["0101.0000--0000.0000--xxxx.xxxx--oooo.ooo", "0101.0000--0000.0000--xxxx.xxxx--oooo.ooo?"]:
            with self.subTest(bad), self.assertRaises(ap.ConfError):
                ap.pattern_text([bad])
        self.assertIsNone(ap.pattern_text(["NULL"]))

    def test_flash_is_paged_by_flag_or_page_instructions(self):
        cases = [({"paged": ["yes"]}, True), ({"writepage": ["0100.1100--00aa.aaaa--aaxx.xxxx--xxxx.xxxx"]}, True),
                 ({"write_lo": ["0100.0000--xxxx.xxxa--aaaa.aaaa--iiii.iiii"]}, False),
                 ({"paged": ["no"], "loadpage_lo": ["NULL"]}, False)]
        for flash, paged in cases:
            with self.subTest(flash=flash):
                self.assertEqual(ap.flash_is_paged({"memories": {"flash": flash}}), paged)


class FuseFieldsTest(unittest.TestCase):
    def test_value_group_values_move_to_the_fields_place(self):
        bootsz = BitField("BOOTSZ", "Select boot size", 0x06, [(3, "256 words"), (0, "2048 words")])
        field = fuse_fields.editor_field(bootsz, 0xD9, is_fuse=True)
        self.assertEqual(field.control, "COMBO")
        self.assertEqual([(v.v, v.text) for v in field.values], [(0x06, "256 words"), (0x00, "2048 words"),
                                                                 (0x02, "Reserved (0x02)"), (0x04, "Reserved (0x04)")])

    def test_single_bit_without_values_is_a_check_and_multi_bit_lists_every_state(self):
        self.assertEqual(fuse_fields.editor_field(BitField("EESAVE", "", 0x08), 0xFF, True).control, "CHECK")
        field = fuse_fields.editor_field(BitField("LB", "", 0x0C), 0xFF, False)
        self.assertEqual(field.control, "COMBO")
        self.assertEqual([v.v for v in field.values], [0x00, 0x04, 0x08, 0x0C])
        gapped = fuse_fields.editor_field(BitField("X", "", 0x81), 0xFF, False)
        self.assertEqual([v.v for v in gapped.values], [0x00, 0x01, 0x80, 0x81])

    def test_missing_factory_state_gets_a_value_of_its_own(self):
        bod = BitField("BODLEVEL", "", 0x07, [(4, "4.3 V"), (5, "2.7 V"), (6, "1.8 V")])
        field = fuse_fields.editor_field(bod, 0xDF, is_fuse=True)
        self.assertEqual((field.values[3].v, field.values[3].text), (0x07, "Factory setting (0x07)"))
        self.assertEqual(sum(v.text.startswith("Factory") for v in field.values), 1)
        present = fuse_fields.editor_field(bod, 0xDD, is_fuse=True)
        self.assertFalse(any(v.text.startswith("Factory") for v in present.values))
        self.assertEqual((present.values[3].v, present.values[3].text), (0x00, "Reserved (0x00)"))

    def test_combinations_the_value_group_leaves_out_are_reserved_options_at_the_end(self):
        cksel = BitField("CKSEL", "", 0x0E, [(7, "Ext crystal"), (1, "Ext clock"), (4, "RC")])
        field = fuse_fields.editor_field(cksel, 0xF2, is_fuse=True)
        self.assertEqual([(v.v, v.text) for v in field.values],
                         [(0x0E, "Ext crystal"), (0x02, "Ext clock"), (0x08, "RC"),
                          (0x00, "Reserved (0x00)"), (0x04, "Reserved (0x04)"),
                          (0x06, "Reserved (0x06)"), (0x0A, "Reserved (0x0A)"),
                          (0x0C, "Reserved (0x0C)")])
        bod = BitField("BODLEVEL", "", 0x07, [(4, "4.3 V"), (5, "2.7 V"), (6, "1.8 V")])
        texts = [v.text for v in fuse_fields.editor_field(bod, 0xDF, is_fuse=True).values]
        self.assertEqual(texts[3:], ["Factory setting (0x07)", "Reserved (0x00)", "Reserved (0x01)",
                                     "Reserved (0x02)", "Reserved (0x03)"])
        full = BitField("BOOTSZ", "", 0x06, [(3, "a"), (2, "b"), (1, "c"), (0, "d")])
        self.assertEqual(len(fuse_fields.editor_field(full, 0xD9, True).values), 4)

    def test_lockout_fields_are_disabled_in_fuse_bytes_only(self):
        for name, in_fuse, disabled in [("SPIEN", True, True), ("RSTDISBL", True, True),
                                         ("DWEN", True, True), ("EESAVE", True, False),
                                         ("SPIEN", False, False)]:
            with self.subTest(name=name, in_fuse=in_fuse):
                field = fuse_fields.editor_field(BitField(name, "", 0x20), 0xFF, in_fuse)
                self.assertEqual(field.disabled, disabled)

    def test_values_that_do_not_fit_the_mask_are_errors(self):
        for bitfield in [BitField("A", "", 0x06, [(4, "too wide")]), BitField("B", "", 0x100),
                         BitField("C", "", 0x30, []), BitField("D", "", 0x30, [(1, "x"), (1, "y")])]:
            with self.subTest(bitfield.name), self.assertRaises(fuse_fields.FieldError):
                fuse_fields.editor_field(bitfield, 0xFF, True)

    def test_captions_lose_what_would_need_escaping(self):
        cases = {'A & B': "A and B", 'x < 2 > 1': "x 2 1", 'say "hi"': "say 'hi'",
                 "  two\tblanks  here ": "two blanks here"}
        for raw, clean in cases.items():
            with self.subTest(raw):
                self.assertEqual(fuse_fields.clean_text(raw), clean)
        with self.assertRaises(fuse_fields.FieldError):
            fuse_fields.clean_text("5 \u00b5s")


class DeviceModelTest(unittest.TestCase):
    CKSEL = Register("LOW", 0, 0x62, [BitField("SUT_CKSEL", "", 0x3F, [(0x2E, "8 MHz"), (0x0E, "8 MHz fast")])])

    def test_factory_value_disagreement_is_settled_by_the_value_group(self):
        self.assertEqual(device_model.factory_value("T", self.CKSEL, 0x6E), 0x6E)
        self.assertEqual(device_model.factory_value("T", self.CKSEL, None), 0x62)
        sound = Register("LOW", 0, 0x6E, self.CKSEL.fields)
        self.assertEqual(device_model.factory_value("T", sound, 0x62), 0x6E)
        with self.assertRaises(device_model.ModelError):
            device_model.factory_value("T", sound, 0x4E)

    def test_a_factory_correction_applies_only_while_needed_and_known(self):
        apply = device_model.corrected_factory_value
        self.assertEqual(apply("T", self.CKSEL, 0x62, {("T", "LOW"): 0x6E}), 0x6E)
        self.assertEqual(apply("U", self.CKSEL, 0x62, {("T", "LOW"): 0x6E}), 0x62)
        with self.assertRaisesRegex(device_model.ModelError, "drop the correction"):
            apply("T", self.CKSEL, 0x6E, {("T", "LOW"): 0x6E})
        with self.assertRaisesRegex(device_model.ModelError, "not among the field values"):
            apply("T", self.CKSEL, 0x62, {("T", "LOW"): 0x63})

    def _entry(self, name, signature):
        return device_model.DeviceEntry(name, signature, True, 64, 8192, 512, True, [], 0xFF, [])

    def test_order_is_natural_and_puts_the_generic_part_first(self):
        names = ["ATmega8A", "ATmega16", "ATmega8", "ATtiny13", "AT90CAN32", "ATmega162"]
        sigs = {"ATmega8": (1, 2, 3), "ATmega8A": (1, 2, 3)}
        entries = [self._entry(n, sigs.get(n, (0, 0, i))) for i, n in enumerate(names)]
        ordered = [e.name for e in device_model.ordered(entries)]
        self.assertEqual(ordered, ["AT90CAN32", "ATmega8", "ATmega8A", "ATmega16", "ATmega162", "ATtiny13"])
        self.assertEqual(device_model.shared_signatures(device_model.ordered(entries)), [["ATmega8", "ATmega8A"]])

    def test_a_shorter_name_behind_its_signature_twin_is_an_error(self):
        entries = [self._entry("ATmega16P", (1, 1, 1)), self._entry("ATmega16PA", (1, 1, 1)),
                   self._entry("ATmega160", (1, 1, 1))]
        with self.assertRaises(device_model.ModelError):
            device_model.ordered(entries)


ATDF = textwrap.dedent('''\
    <?xml version="1.0" encoding="UTF-8"?>
    <avr-tools-device-file>
      <devices><device name="ATmegaOne">
        <address-spaces>
          <address-space id="prog" size="0x8000">
            <memory-segment type="flash" name="FLASH" size="0x8000" pagesize="0x80"/>
          </address-space>
          <address-space id="eeprom" size="0x0400"/>
        </address-spaces>
        <interfaces><interface name="ISP" type="isp"/></interfaces>
        <property-groups>
          <property-group name="SIGNATURES">
            <property name="SIGNATURE0" value="0x1e"/><property name="SIGNATURE1" value="0x95"/>
            <property name="SIGNATURE2" value="0x0f"/>
          </property-group>
          <property-group name="ISP_INTERFACE"><property name="IspProgramFlash_mode" value="{mode}"/></property-group>
        </property-groups>
      </device></devices>
      <modules>
        <module name="FUSE"><register-group name="FUSE">
          <register name="EXTENDED" offset="0x02" initval="0xFF">
            <bitfield caption="BOD level" mask="0x07" name="BODLEVEL" values="ENUM_BOD"/>
          </register>
          <register name="LOW" offset="0x00" initval="0x62">
            <bitfield caption="Divide clock by 8" mask="0x80" name="CKDIV8"/>
          </register>
          <register name="HIGH" offset="0x01" {high_initval}>
            <bitfield caption="SPI enabled" mask="0x20" name="SPIEN"/>
          </register>
        </register-group>
        <value-group name="ENUM_BOD">
          <value caption="4.3 V &amp; up" name="A" value="0x04"/><value caption="off" name="B" value="0x07"/>
        </value-group></module>
        <module name="LOCKBIT"><register-group name="LOCKBIT">
          <register name="LOCKBIT" offset="0x00" initval="0xFF">
            <bitfield caption="Memory Lock" mask="0x03" name="LB"/>
          </register>
        </register-group></module>
      </modules>
    </avr-tools-device-file>
''')


class EndToEndTest(unittest.TestCase):
    """A made-up device through reading, merging and writing."""

    def _atdf(self, mode="0x41", high_initval='initval="0xD9"'):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "ATmegaOne.atdf")
        with open(path, "w", encoding="utf-8") as out:
            out.write(ATDF.format(mode=mode, high_initval=high_initval))
        return read_atdf(path)

    def test_device_text_has_name_first_fuses_in_order_and_no_escapes(self):
        entry = device_model.build_entry(self._atdf(), ap.parts_by_desc(CONF)["ATmegaOne"])
        text = "\n".join(devices_xml.device_lines(entry))
        self.assertEqual([f.label for f in entry.fuse_bytes], ["LOW", "HIGH", "EXTENDED"])
        self.assertTrue(text.splitlines()[1].strip().startswith("<NAME>ATmegaOne</NAME>"))
        self.assertIn('<EXTENDED READ="0101 0000 0000 1000 xxxx xxxx oooo oooo" '
                      'WRITE="1010 1100 1010 0100 xxxx xxxx xxxx xiii" DEFAULT="0xFF">', text)
        self.assertIn('<VALUE V="0x04" TEXT="4.3 V and up"/>', text)
        self.assertIn("<POLL_RDY/>", text)
        self.assertNotIn("&", text)
        spien = text[text.index("<NAME>SPIEN</NAME>"):]
        self.assertLess(spien.index("<DISABLED/>"), spien.index("</FIELD>"))

    def test_ready_polling_follows_the_programming_mode_byte(self):
        part = ap.parts_by_desc(CONF)["ATmegaOne"]
        for mode, poll in [("0x41", True), ("0x21", False), ("0xC1", True)]:
            with self.subTest(mode=mode):
                self.assertEqual(device_model.build_entry(self._atdf(mode), part).poll_rdy, poll)
        part = ap.parts_by_desc(CONF.replace("page_size = 128;", "page_size = 128; mode = 0x41;"))["ATmegaOne"]
        with self.assertRaisesRegex(device_model.ModelError, "programming mode"):
            device_model.build_entry(self._atdf("0x21"), part)

    def test_corrections_reach_the_device_entry(self):
        part = ap.parts_by_desc(CONF)["ATmegaOne"]
        entry = device_model.build_entry(self._atdf(), part, {("ATmegaOne", "EXTENDED"): 0xFC})
        self.assertEqual(entry.fuse_bytes[2].default, 0xFC)
        self.assertEqual(device_model.build_entry(self._atdf(), part, {}).fuse_bytes[2].default, 0xFF)

    def test_disagreeing_sources_stop_the_merge(self):
        part = ap.parts_by_desc(CONF)["ATmegaOneB"]        # another signature
        with self.assertRaises(device_model.ModelError):
            device_model.build_entry(self._atdf(), part)

    def test_a_field_bit_the_write_instruction_does_not_carry_stops_the_merge(self):
        with self.assertRaisesRegex(device_model.ModelError, "bit 2 of field BODLEVEL"):
            device_model.build_entry(self._atdf(), ap.parts_by_desc(CONF)["ATmegaOneC"])

    def test_a_fuse_byte_count_that_differs_from_avrdude_stops_the_merge(self):
        conf = CONF.replace('memory "hfuse"', 'memory "fuse"\n initval = 0xff;\n ;\n memory "hfuse"', 1)
        with self.assertRaisesRegex(device_model.ModelError, "fuse memories"):
            device_model.build_entry(self._atdf(), ap.parts_by_desc(conf)["ATmegaOne"])

    def test_a_register_without_factory_value_is_an_error(self):
        with self.assertRaises(AtdfError):
            self._atdf(high_initval="")

    def test_texts_that_would_need_escaping_are_refused_by_the_writer(self):
        entry = device_model.build_entry(self._atdf(), ap.parts_by_desc(CONF)["ATmegaOne"])
        entry.fuse_bytes[2].fields[0].values[0].text = "a < b"
        with self.assertRaises(devices_xml.XmlTextError):
            devices_xml.device_lines(entry)


if __name__ == "__main__":
    unittest.main()
