#include "tests/hidport/standin_bench.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/stage.h"

namespace flashet::test {

std::string StandinLibraryDir() { return FLASHET_HIDAPI_STANDIN_DIR; }

std::string ProgrammerLine(const std::string& serial, const std::string& path,
                           const std::string& chip_folder, const std::string& flags) {
  return "device 16d0 0026 " + serial + " " + path + " " + chip_folder + " " + flags;
}

std::string ForeignLine(const std::string& ids, const std::string& path) {
  return "device " + ids + " F00 " + path + " -";
}

void StandinBench::Write(const std::vector<std::string>& lines) const {
  std::ofstream stream(file_, std::ios::trunc);
  for (const std::string& line : lines) stream << line << '\n';
  // A failed open leaves the stream in a failed state too, so this one check after the flush
  // covers opening and writing alike; a test never goes on with a half-written bench.
  if (!stream.flush()) throw std::runtime_error("cannot write " + file_);
}

EnvironmentChanges StandinBench::RealTransportEnvironment() const {
  return {{"FLASHET_LIBPATH", RealLibPath()},
          {"LD_LIBRARY_PATH", StandinLibraryDir()},
          {"FLASHET_HID_BENCH", file_},
          {"FLASHET_SIM_CHIP", std::nullopt},
          {"FLASHET_PROGRAMMER", std::nullopt}};
}

}  // namespace flashet::test
