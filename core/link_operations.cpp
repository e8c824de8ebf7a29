// The link's complete operations: each opens and closes the programmer itself and does not enter
// programming mode.
#include <string>

#include "core/link.h"
#include "core/message.h"
#include "platform/error.h"

namespace flashet {
namespace {

constexpr uint8_t kClockReadBackValid = 2;
constexpr uint8_t kVersionValid = 1;

bool ExchangeSPIClock(int index) {
  CommandReport probe = NewCommandReport(CMD_PROBE);
  Transact(probe);
  Message(std::string("Setting SPI frequency to ") + SPIClockNames[static_cast<size_t>(index)] + ".",
          kMessagePlain);
  CommandReport set_clock = NewCommandReport(CMD_SET_SPI_CLOCK);
  set_clock[2] = static_cast<uint8_t>(index);
  Transact(set_clock);
  CommandReport get_clock = NewCommandReport(CMD_GET_SPI_CLOCK);
  Transact(get_clock);
  return get_clock[1] == kClockReadBackValid && get_clock[2] == index;
}

}  // namespace

bool SetSPIClock(int index) {
  if (!IsSPIClockIndex(index)) {
    Message("Setting SPI frequency failed: there is no clock number " + std::to_string(index) +
                " (0 to 6)!",
            kMessageError);
    return false;
  }
  const ProgrammerSession session;
  if (!session.claimed()) return false;
  if (!OpenProgrammer(kProgrammerProductId, kProgrammerVendorId)) {
    Message("Programmer not found!", kMessageError);
    return false;
  }
  bool clock_set = false;
  try {
    clock_set = ExchangeSPIClock(index);
  } catch (const Error&) {
    // Only "Programmer not found!" from an exchange without a bound transport can come here; the
    // clock was then not set, which the failure line below says in the words the user expects.
    clock_set = false;
  }
  if (clock_set) {
    Message("Setting SPI frequency succeded.", kMessageSuccess);
  } else {
    Message("Setting SPI frequency failed!", kMessageError);
  }
  return clock_set;
}

bool ReadFirmwareVersion(uint8_t& major, uint8_t& minor) {
  const ProgrammerSession session;
  if (!session.claimed()) return false;
  if (!OpenProgrammer(kProgrammerProductId, kProgrammerVendorId)) return false;
  Probe();
  CommandReport version = NewCommandReport(CMD_GET_VERSION);
  Send(version);
  Message("Reading firmware version.", kMessagePlain);
  Receive(version);
  if (version[1] != kVersionValid) {
    Message("Reading firmware version failed!", kMessageError);
    return false;
  }
  major = version[2];
  minor = version[3];
  Message("Firmware version: " + std::to_string(major) + "." + std::to_string(minor) + ".",
          kMessageSuccess);
  return true;
}

}  // namespace flashet
