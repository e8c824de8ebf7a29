#include "core/transfer_image_device.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/device_database.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"

namespace flashet {
namespace {

// avr-gcc spells devices in lower case ("atmega328p"), the device data as the maker does.
bool SameDevice(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

void RefuseImageBuiltForAnotherDevice(const TVTXHexFile& image) {
  const TVTXHexFile::BuildTarget& target = image.GetBuildTarget();
  if (target.device.empty()) return;
  const std::string selected = GetDeviceName();
  if (SameDevice(target.device, selected)) return;
  throw Error("File '" + target.file_name + "' is built for " + target.device + ", not for " +
              selected + "!");
}

}  // namespace flashet
