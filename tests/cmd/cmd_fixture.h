#pragma once
// What the end-to-end tests of FlashetCmd share beside the virtual chip (tests/support), on which
// the staged FlashetCmd runs as a real process through the virtual hidport.so: the firmware
// images the AVR toolchain built; HEX files as images.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hex/vtx_hex_file.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {

// The chip most command-line tests program.
inline const std::string kDevice = "ATmega328P";

// A file the toolchain built from tests/cmd/firmware, e.g. "atmega328p_blink.hex".
std::string Firmware(const std::string& file_name);

std::unique_ptr<TVTXHexFile> LoadHex(const std::string& path);
// The first address below the image capacity where the two images read differently.
std::optional<int64_t> FirstDifference(const TVTXHexFile& a, const TVTXHexFile& b);

// The staged FlashetCmd with an environment of the caller's choice (no chip unless given).
ProcessResult RunCmdWith(const std::vector<std::string>& words, const EnvironmentChanges& environment,
                         ErrorStream error_stream = ErrorStream::kSeparate);

// Names each case of a table by its `name` field.
struct NameOfCase {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
    return case_info.param.name;
  }
};

// Counts the lines of `text` that equal `line`.
int CountLines(const std::string& text, const std::string& line);
bool HasLine(const std::string& text, const std::string& line);

// The four bytes the chip's flash holds at 0x100 (where the bench tests stamp their serial
// number), least significant first.
uint32_t NumberAt100(const VirtualChip& chip);

}  // namespace flashet::test
