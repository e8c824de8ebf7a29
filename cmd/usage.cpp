/*
 * Prints the command line's help from fixed tables of text, one string per output line, with each
 * public writer handing its tables to one shared loop. The tables parse nothing, so an option that
 * changes elsewhere has to be changed here by hand as well. The usage writer joins two tables,
 * while exit codes, production options and program options each have a writer of their own, so the
 * caller picks which sections appear and in what order. The text is constant and the writers keep
 * no state between calls.
 */
#include "cmd/usage.h"

#include <cstdio>

namespace flashet::cmd {

// The size comes from the header and has to change together with the entries. One entry too many
// does not compile, but one too few does: the last element then becomes a null pointer, which
// WriteLines would hand to fputs. The header's extern declaration must also be seen before this
// definition, because a const at namespace scope is otherwise private to its file and other files
// could not link to it.
const std::array<const char*, kUsageLineCount> kUsageLines = {
    "======================= Tarvel AVR Programmer =======================",
    "",
    "Usage: FlashetProg <device> [operation] [options]",
    "Device:",
    "  -d                         Autodetect AVR device (default).",
    "",
    "  -c <AVRid>                 Specify AVR device (ATmega32, ATtiny44...).",
    "",
    "Operation:",
    "  -F <Filename>              Read Flash memory and write its content",
    "                             to <Filename> (Intel hex file).",
    "",
    "  -f <FileName>              Write Flash memory from Intel hex file.",
    "",
    "  -E <Filename>              Read EEPROM memory and write its content",
    "                             to <Filename> (Intel hex file).",
    "",
    "  -e <FileName>              Write EEPROM memory from Intel hex file.",
    "",
    "  -r                         Erase device.",
    "",
    "Options:",
    "  -v                         Disable verification after Flash or EEPROM",
    "                             programming.",
    "",
    "  -u                         Do not erase device before Flash programming.",
    "",
    "  -s <freq>                  Default ISP frequency is 100kHz. To set other",
    "                             ISP frequency use -s option. <freq> can be:",
    "                               0 for 1kHz",
    "                               1 for 5kHz",
    "                               2 for 50kHz",
    "                               3 for 100kHz",
    "                               4 for 280kHz",
    "                               5 for 560kHz",
    "                               6 for 1120kHz",
    "",
    "Writing serial number:",
    "To write serial number to Flash or to EEPROM (-m) you need to specify",
    "address (-w) and serial number value (-n).",
    "parameters:",
    "  -w <address>               Set address of serial number. Address",
    "                             has to be hexadecimal value.",
    "",
    "  -t                         Set data type of serial number to 16-bit.",
    "                             unsigned integer. Default type is 32-bit",
    "                             unsigned integer.",
    "",
    "  -n <serialnum>             Serial number value, has to be hexadecimal",
    "                             value.",
    "",
    "  -m                         Write serial number to EEPROM.",
};

// Descriptions start after 29 characters, as in the table above. The --fuses entry just fits: two
// spaces, 7 characters of option, a space and 18 of argument make 28, which leaves one space
// before the text. The lines on protected bits describe what WriteFuseBytes enforces, comparing
// each new value with the one the chip holds now.
const std::array<const char*, kConfigUsageLineCount> kConfigUsageLines = {
    "",
    "Fuse and lock bits (written after Flash and EEPROM, lock bits last):",
    "  --fuses <low[:high[:ext]]> Write fuse bytes (hexadecimal, at most as many",
    "                             as the device has; missing ones keep their",
    "                             value) and verify them. Protected bits",
    "                             (SPIEN, RSTDISBL, DWEN) keep the chip's state.",
    "",
    "  --allow-lockout            Let --fuses change RSTDISBL and DWEN (ISP then",
    "                             no longer reaches the chip); never SPIEN.",
    "",
    "  --lock <byte>              Write lock byte (hexadecimal) and verify it.",
    "",
    "  --read-config              Print device, signature, fuse and lock bytes",
    "                             and every bit field as NAME = text (0xVALUE).",
    "",
    "  --blank-check              Read Flash and EEPROM and name the first byte",
    "                             other than 0xFF in each; exit code 2 when",
    "                             one is not blank.",
    "",
    "ELF files:",
    "-f and -e also take AVR ELF files (avr-gcc output): Flash from the",
    "loaded segments, EEPROM from the .eeprom section.",
};

// The blank check can end in either failure code: a failed read belongs under 1, a memory holding
// a byte other than 0xFF under 2. BlankCheckResult can tell them apart, since AllRead() is false
// only for the failed read while Blank() is false for both.
const std::array<const char*, kExitCodeLineCount> kExitCodeLines = {
    "",
    "Exit codes:",
    "  0                          The run reached its end and every operation",
    "                             succeeded.",
    "  1                          The run stopped early: bad command line, device",
    "                             database missing, device unknown or not",
    "                             identified, serial number check failed, read",
    "                             failed, a file could not be read or written,",
    "                             or a fuse or lock value was refused.",
    "  2                          The run reached its end but an operation failed:",
    "                             erase, setting the ISP frequency before a write,",
    "                             write or verification, fuse or lock bits",
    "                             (a read-back that differs included), or a",
    "                             memory that is not blank (--blank-check).",
};

// The exit codes of the --each-chip loop are given in this table, because kExitCodeLines speaks of
// a single run. A change to one has to leave the other true.
const std::array<const char*, kProductionLineLineCount> kProductionLineLines = {
    "",
    "Production line:",
    "  --log <FileName>           Append one production record (CSV: time,",
    "                             device, files and their SHA-256, serial",
    "                             number, result) per run to <FileName>.",
    "",
    "  --each-chip                Program chip after chip: wait for a chip,",
    "                             run the operations above, print its result,",
    "                             wait until it is removed. With -n the serial",
    "                             number advances by one per chip written; with",
    "                             --log one record per chip; -F and -E write",
    "                             one file per chip (flash-1.hex, flash-2.hex",
    "                             ...). Ctrl+C ends the loop after the chip in",
    "                             the socket; exit code 0 when every chip was",
    "                             OK, 1 when no programmer is found.",
    "",
    "  -n next                    With -w: the next unused serial number of",
    "                             this account's counter. A number at or below",
    "                             one already issued is refused.",
};

// WriteUsage does not print this table, so an option added here shows up only where
// WriteProgramOptions is called too.
const std::array<const char*, kProgramOptionLineCount> kProgramOptionLines = {
    "",
    "Other options:",
    "  -q, --quiet                Print nothing on success; on failure only the",
    "                             error lines, on standard error.",
    "",
    "  --list-programmers         List the attached programmers: serial number",
    "                             and device path, one line each.",
    "",
    "  --help                     Print this text.",
    "",
    "  --version                  Print the program's name and version.",
};

namespace {

// Takes a pointer and a count because arrays of different lengths are different types, and this
// way one plain function serves them all. The stream stays open and belongs to the caller.
void WriteLines(std::FILE* stream, const char* const* lines, size_t count) {
  for (size_t index = 0; index < count; ++index) {
    // fputs takes the text as it is, so a percent sign in a table would need no escaping. Unlike
    // puts it adds no line end, hence the separate newline.
    std::fputs(lines[index], stream);
    std::fputc('\n', stream);
  }
}

}  // namespace

// Writes 52 + 22 = 74 lines. The configuration table has no title or "Usage:" line of its own, so
// it makes sense only after the first one.
void WriteUsage(std::FILE* stream) {
  WriteLines(stream, kUsageLines.data(), kUsageLines.size());
  WriteLines(stream, kConfigUsageLines.data(), kConfigUsageLines.size());
}

// Separate from WriteUsage, so a caller that wants only the usage text does not get the exit codes
// with it.
void WriteExitCodes(std::FILE* stream) {
  WriteLines(stream, kExitCodeLines.data(), kExitCodeLines.size());
}

void WriteProgramOptions(std::FILE* stream) {
  WriteLines(stream, kProgramOptionLines.data(), kProgramOptionLines.size());
}

void WriteProductionLineUsage(std::FILE* stream) {
  WriteLines(stream, kProductionLineLines.data(), kProductionLineLines.size());
}

}  // namespace flashet::cmd
