#pragma once
// "--read-config": the chip's configuration for a script to parse, one "NAME = VALUE" line each:
//   Device = ATmega328P
//   Signature = 0x1E 0x95 0x0F
//   Fuse low = 0x62            (as many fuse lines as the device has fuse bytes)
//   Lock = 0xFF
// then every fuse field (low, high, extended) and every lock field as
//   NAME = option text (0xVALUE)
// where VALUE is the byte AND the field's mask, and the text the listed option's, "Programmed" or
// "Unprogrammed" for a switch, or "Not listed". The core's own step lines come between them.
namespace flashet::cmd {

// Reads the signature, the fuse bytes and the lock byte of the chip of the current device and
// prints them. False when a read failed (the core has said why).
bool ReadConfig();

}  // namespace flashet::cmd
