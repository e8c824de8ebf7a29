#pragma once
// The device an AVR ELF file was built for. avr-gcc's startup files put the target MCU into the
// note section .note.gnu.avr.deviceinfo (owner "AVR", type 1): the memories' starts and sizes,
// then a table of string offsets whose first entry points at the device's name ("atmega328p").
// Internal to the ELF reader.
#include <optional>
#include <string>

#include "hex/elf_file.h"

namespace flashet {

// The name as the note spells it; nothing when the file has no such note (section headers
// stripped, a file not linked by avr-gcc) or its description does not hold a name.
std::optional<std::string> ElfDeviceName(const ElfFile& elf);

}  // namespace flashet
