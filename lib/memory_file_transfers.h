#pragma once
// The library's file transfers: an Intel HEX file into flash or EEPROM, a whole memory out to
// a file, or the chip compared with a file, in one programmer session each, with the caller's progress routine and nothing else
// (no message pump, no progress bar, no cancel byte). A file that cannot be loaded or saved is
// reported through the message routine with the image's error text and gives false; nothing
// is written to the chip then, and a failed read writes no file.
#include <string>

#include "core/hooks.h"
#include "core/memory_jobs.h"

namespace flashet::lib {

// Flash is written without erasing first. Nothing is verified.
bool WriteMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress);
bool ReadMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress);
// The chip against the file (Intel HEX or AVR ELF) over the file's length; reports the first
// difference, kind 1, as "<Memory> memory content (0xCC) differs from file content (0xFF) at
// address 0xA.", and agreement, kind 2. True only when they are equal.
bool VerifyMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress);

}  // namespace flashet::lib
