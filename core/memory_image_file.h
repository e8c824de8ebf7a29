#pragma once
// Loading a file into the image of one memory, the one place every front end takes a file up
// for flash or EEPROM: a file that begins with the ELF magic is an AVR ELF executable whose
// flash or EEPROM part is taken (hex/elf_image.h); any other file is read as Intel HEX.
#include <string>

#include "core/memory_jobs.h"
#include "hex/vtx_hex_file.h"

namespace flashet {

// Clears `image` and loads the file's data for `memory` into it. Throws flashet::Error with the
// text the user reads: the HEX loader's errors, or the ELF reader's (not for AVR, no data for
// this memory, unreadable). The device an ELF file was built for stays with the image, and the
// writes refuse it for any other device (core/transfer_image_device.h).
void LoadMemoryImage(Memory memory, const std::string& file_name, TVTXHexFile& image);

}  // namespace flashet
