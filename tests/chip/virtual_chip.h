#pragma once
// What the chip and transfer tests share: a virtual programmer with a chip of a chosen device
// in a fresh folder, bound through the staged transport exactly as an installed Flashet binds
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

// A request in short form: the command and the parameter bytes that place it, as upper-case
// hex ("08 30 20": load page block at word 0x30). Data bytes are left out.
std::string ShortForm(const CommandReport& request);

// A chip folder of one device, made with the staged flashet-sim from the shipped devices.xml,
// and the environment that points the core's link at it.
class VirtualChip {
 public:
  VirtualChip(const std::string& device, const std::string& devices_file);

  const std::string& folder() const { return folder_; }
  // flashet-sim COMMAND FOLDER ARGUMENTS...; fails the test when the tool fails.
  void Tool(const std::string& command, const std::vector<std::string>& arguments = {}) const;
  // The tool's standard output.
  std::string ToolOutput(const std::string& command,
                         const std::vector<std::string>& arguments = {}) const;
  void Fault(const std::string& option, const std::string& value = "") const;
  // Turns tracing on with an empty trace.log.
  void StartTrace() const;
  // The chip's state as `flashet-sim show` prints it: the text after "ITEM: ".
  std::string Shown(const std::string& item) const;

  std::vector<TracedReport> Trace() const;
  // The requests sent to the programmer, in short form, in order.
  std::vector<std::string> Requests() const;
  // Number of requests whose command byte is `command`.
  int CountRequests(uint8_t command) const;

  // The whole memory as the chip holds it.
  void DumpFlash(TVTXHexFile& image) const;
  void DumpEEPROM(TVTXHexFile& image) const;
  // Leaves the memory as erase-then-program with `image` would.
  void LoadFlash(const TVTXHexFile& image) const;

 private:
  TempDir temp_;
  std::string folder_;
};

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
