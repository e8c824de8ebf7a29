// The virtual chip's state file (chip.json in a chip folder): any content loads into a state or
// fails with an Error naming the folder, never a crash; a state that loaded saves and loads back
// to the same description.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/error.h"
#include "sim/chip_state.h"

namespace {

// One folder for the whole run; flash.bin and eeprom.bin of an ATmega328P beside the fuzzed
// description, so that a description of that chip gets past the size checks.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/flashet-chip-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    std::ofstream(std::string(name) + "/flash.bin", std::ios::binary)
        << std::string(32768, '\xFF');
    std::ofstream(std::string(name) + "/eeprom.bin", std::ios::binary)
        << std::string(1024, '\xFF');
    return std::string(name);
  }();
  return folder;
}

std::string ReadDescription(const std::string& folder) {
  std::ifstream in(folder + "/chip.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  std::ofstream(folder + "/chip.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  flashet::sim::ChipState state;
  try {
    state = flashet::sim::LoadChipFolder(folder);
  } catch (const flashet::Error&) {
    return 0;
  }
  const std::string saved_folder = folder + "/saved";
  std::filesystem::create_directories(saved_folder);
  flashet::sim::SaveChipFolder(saved_folder, state);
  const std::string written = ReadDescription(saved_folder);
  try {
    const flashet::sim::ChipState again = flashet::sim::LoadChipFolder(saved_folder);
    flashet::sim::SaveChipFolder(saved_folder, again);
  } catch (const flashet::Error&) {
    std::abort();  // the state the virtual chip saved does not load back
  }
  if (ReadDescription(saved_folder) != written) std::abort();
  return 0;
}
