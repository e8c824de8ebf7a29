#pragma once
// With --each-chip, a memory read back (-F, -E) goes to one file per chip instead of one file
// that every chip overwrites: the chip's number joins the name before its extension,
// "flash.hex" -> "flash-3.hex" ("dump" -> "dump-3"; only the last path component is looked at).
#include <string>

namespace flashet::cmd {

std::string ChipFileName(const std::string& file, int chip_number);

}  // namespace flashet::cmd
