#pragma once
// What the chip and transfer tests share: a virtual programmer with a chip of a chosen device
// (tests/support/virtual_chip.h) in a fresh folder, bound through the staged transport exactly as an installed Flashet binds
// it (FLASHET_LIBPATH at the sim tree, FLASHET_SIM_CHIP at the folder); the reports it saw;
// the messages the core logged; the shipped device database loaded into the core.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link.h"
#include "hex/vtx_hex_file.h"
#include "tests/support/message_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_reader.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {

inline const LoggedMessage kEnteringLine{"Entering programming mode.", 0, 1};
inline const LoggedMessage kEnabledLine{"Programming mode enabled.", 2, 1};
inline const LoggedMessage kDisableLine{"Programming mode disable.", 0, 1};
// A progress dot, and the empty line that ends a transfer's log.
inline const LoggedMessage kDot{".", 0, 0};
inline const LoggedMessage kEmptyLine{"", 0, 1};

// The lines of a successful OwnLink frame around an operation's own lines.
std::vector<LoggedMessage> InFrame(std::vector<LoggedMessage> own);
// The requests of a successful OwnLink frame (probe, entry ... leave) around the operation's.
std::vector<std::string> FramedRequests(std::vector<std::string> own);
// The same for a job that changes the chip: the chip's signature is read first.
std::vector<std::string> CheckedFrameRequests(std::vector<std::string> own);

// The device databases a test binary runs against; the core loads one per process, so every
// test of a binary uses the same one. The shipped data/AVR/devices.xml, and test_devices.xml
// beside this file: descriptions the shipped one lacks (broken fuse patterns, page sizes the
// flash writer must refuse).
std::string ShippedDevicesFile();
std::string TestDevicesFile();
// Every device name of `devices_file`, in file order (loads it into the core).
std::vector<std::string> DeviceNames(const std::string& devices_file);

// A test against one virtual chip: makes `device` current in the core, records messages, and
// checks at the end that no operation left the transport loaded.
class VirtualChipTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Creates the chip and makes its device current.
  VirtualChip& UseDevice(const std::string& device,
                         const std::string& devices_file = ShippedDevicesFile());
  VirtualChip& chip() { return *chip_; }

  std::vector<std::string> Texts() const;
  const std::vector<LoggedMessage>& Messages() const { return log_.messages(); }

  MessageLog log_;
  std::unique_ptr<VirtualChip> chip_;
};

// True when the virtual transport library is mapped into this process.
bool SimTransportLoaded();

}  // namespace flashet::test
