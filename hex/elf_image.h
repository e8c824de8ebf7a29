#pragma once
// AVR ELF executables (avr-gcc's output) read into a memory image; hex/elf_file.h reads the
// file. Flash comes from the loadable segments by their physical (load) address, below the data
// space at 0x800000, so initialised data lands behind the code where the startup code copies it
// from; EEPROM comes from the allocated sections in the EEPROM space 0x810000 to 0x81FFFF,
// addressed from 0. The fuse, lock and signature spaces above are not memory images and are left
// out.
#include <string>

#include "hex/vtx_hex_file.h"

namespace flashet {

enum class ElfMemory { kFlash, kEEPROM };

// True when the file opens and begins with the four bytes 0x7F 'E' 'L' 'F'.
bool StartsWithElfMagic(const std::string& file_name);

// Clears the image and fills it with the file's data for `memory`; the image's build target is
// the device the file's note names (hex/elf_device_note.h), if any. Throws flashet::Error with
// one line naming the file: it cannot be opened, is not a readable ELF file (saying why, a file
// too short for its header included), is built for another machine ("... is an ELF file for
// x86-64 (machine 62), not for AVR!"), has data beyond the image, or holds no data for the
// memory ("File 'a.elf' holds no EEPROM data!").
void LoadElfImage(const std::string& file_name, ElfMemory memory, TVTXHexFile& image);

}  // namespace flashet
