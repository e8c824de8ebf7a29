#pragma once
// What the link tests share: a virtual programmer in a fresh chip folder, bound through the
// staged transport exactly as an installed Flashet binds it; the messages the core logged; the
// reports the virtual programmer saw; whether a transport library is mapped into this process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/link.h"
#include "core/message.h"
#include "tests/support/message_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_reader.h"

namespace flashet::test {

// "> 65", "< 00" ...: direction and byte 1, the short form the tests compare.
std::vector<std::string> CommandSequence(const std::vector<TracedReport>& trace);
std::string FormatReport(const TracedReport& report);

// Runs the staged flashet-sim with these arguments; fails the test when it does not succeed.
void RunSimTool(const std::vector<std::string>& arguments);

// True when the library file at `path` is mapped into this process (/proc/self/maps).
bool MappedInProcess(const std::string& path);

// Points the link at the virtual programmer (FLASHET_LIBPATH, FLASHET_SIM_CHIP) with a fresh
// ATmega328P and records the messages of the test.
class VirtualProgrammerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Fault(const std::string& flag, const std::string& value = "");
  void ClearFaults();
  void StartTrace();
  std::vector<TracedReport> Trace() const;
  std::vector<std::string> WireCommands() const { return CommandSequence(Trace()); }

  static std::string SimTransportPath();
  bool TransportLoaded() const { return MappedInProcess(SimTransportPath()); }

  TempDir temp_;
  std::string chip_;
  MessageLog log_;
};

}  // namespace flashet::test
