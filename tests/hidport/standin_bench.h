#pragma once
// A bench for the hidapi stand-in (tests/hidapi_standin): the script file it reads, and the
// environment that puts the stand-in in front of the system's hidapi for a child process.
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

// The folder holding the stand-in's libhidapi-hidraw.so.0.
std::string StandinLibraryDir();

// One `device` line of a programmer (vendor 16d0, product 0026); "-" for no serial or no chip.
std::string ProgrammerLine(const std::string& serial, const std::string& path,
                           const std::string& chip_folder, const std::string& flags = "");
// One `device` line of some other HID device.
std::string ForeignLine(const std::string& ids, const std::string& path);

class StandinBench {
 public:
  StandinBench() = default;
  explicit StandinBench(const std::vector<std::string>& lines) { Write(lines); }

  // Replaces the script with these lines.
  void Write(const std::vector<std::string>& lines) const;
  const std::string& file() const { return file_; }
  // FlashetCmd on the real transport through the stand-in, with this bench attached.
  EnvironmentChanges RealTransportEnvironment() const;

 private:
  TempDir dir_;
  std::string file_ = dir_.file("bench.txt");
};

}  // namespace flashet::test
