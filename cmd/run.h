#pragma once
// One FlashetCmd run: the whole command line in, the process exit code (cmd/exit_code.h) out.
// Refused before anything is done: an unknown long option (cmd/unknown_option.h); after the
// option values are checked: contradictory options (cmd/command_line_refusals.h). -q makes the
// console quiet (cmd/console.h).
// Warnings on the words the run ignores come first (standard error). Steps in their fixed order:
// device database, usage on an empty command line, the console MessageProc, "-s", "-v", every
// input file loaded and every output file checked (before the chip is touched), the device
// ("-c" or the chip's signature), the serial number, the fuse and lock values judged (before
// anything is erased), erase ("-r", then "-B"), flash ("-F" or "-f"), EEPROM ("-E" or "-e"),
// fuses ("--fuses"), the lock byte ("--lock"), "--read-config", "--blank-check" (a chip
// that is not blank ends the run with code 2). An error raised anywhere ends the run with its text on standard
// error, after standard output was flushed.
namespace flashet::cmd {

int RunFlashetCmd(int argc, const char* const* argv);

}  // namespace flashet::cmd
