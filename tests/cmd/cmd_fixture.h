#pragma once
// What the end-to-end tests of FlashetCmd share: a virtual chip in a folder of its own, handled
// with the staged flashet-sim, on which the staged FlashetCmd runs as a real process through the
// virtual hidport.so; the firmware images the AVR toolchain built; HEX files as images.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hex/vtx_hex_file.h"
#include "tests/cmd/process.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

// A file the toolchain built from tests/cmd/firmware, e.g. "atmega328p_blink.hex".
std::string Firmware(const std::string& file_name);

std::unique_ptr<TVTXHexFile> LoadHex(const std::string& path);
// The first address below the image capacity where the two images read differently.
std::optional<int64_t> FirstDifference(const TVTXHexFile& a, const TVTXHexFile& b);

class VirtualChip {
 public:
  // A blank chip of this device, created with `flashet-sim create`.
  explicit VirtualChip(const std::string& device);

  const std::string& folder() const { return folder_; }
  // A scratch file beside the chip folder.
  std::string file(const std::string& name) const { return dir_.file(name); }

  // `flashet-sim <command> <folder> <arguments...>`; throws with the tool's stderr on failure.
  std::string Sim(const std::string& command, const std::vector<std::string>& arguments = {}) const;
  // The whole flash or EEPROM as the chip holds it (flashet-sim dump).
  std::unique_ptr<TVTXHexFile> Flash() const;
  std::unique_ptr<TVTXHexFile> EEPROM() const;
  // The value of one `flashet-sim show` item, e.g. "clock" -> "3".
  std::string Show(const std::string& item) const;
  // The reports exchanged while tracing was on (flashet-sim trace on), one line each.
  std::vector<std::string> Trace() const;

  // The staged FlashetCmd with these words, on this chip.
  ProcessResult RunCmd(const std::vector<std::string>& words,
                       ErrorStream error_stream = ErrorStream::kSeparate) const;

 private:
  TempDir dir_;
  std::string folder_;
};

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

}  // namespace flashet::test
