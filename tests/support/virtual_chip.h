#pragma once
// A virtual chip: a chip folder of one device, made and handled with the staged flashet-sim, that
// the staged virtual programmer works on. In-process tests point this process's link at it
// (BindThisProcess); end-to-end tests run the staged programs on it (RunCmd, Environment).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_reader.h"
#include "transport/command_report.h"

namespace flashet::test {

class VirtualChip {
 public:
  // A blank chip of `device`, described by `devices_file` (empty: the staged devices.xml).
  explicit VirtualChip(const std::string& device, const std::string& devices_file = "");

  const std::string& folder() const { return folder_; }
  // A scratch file beside the chip folder.
  std::string file(const std::string& name) const { return dir_.file(name); }

  // `flashet-sim <command> <folder> <arguments...>`: its standard output. Throws
  // std::runtime_error with the tool's standard error when it fails.
  std::string Sim(const std::string& command, const std::vector<std::string>& arguments = {}) const;
  void Fault(const std::string& option, const std::string& value = "") const;
  // Turns tracing on with an empty trace.log.
  void StartTrace() const;
  // The value of one `flashet-sim show` item, e.g. "clock" -> "3".
  std::string Show(const std::string& item) const;

  // The reports exchanged while tracing was on, parsed, and as the trace's lines.
  std::vector<TracedReport> Trace() const;
  std::vector<std::string> TraceLines() const;
  // The requests sent to the programmer, in short form (ShortForm), in order.
  std::vector<std::string> Requests() const;
  // Number of requests whose command byte is `command`.
  int CountRequests(uint8_t command) const;

  // The whole memory as the chip holds it (flashet-sim dump).
  std::unique_ptr<TVTXHexFile> Flash() const;
  std::unique_ptr<TVTXHexFile> EEPROM() const;
  void DumpFlash(TVTXHexFile& image) const;
  void DumpEEPROM(TVTXHexFile& image) const;
  // Leaves the memory as erase-then-program with `image` would.
  void LoadFlash(const TVTXHexFile& image) const;

  // What a program needs in its environment to work on this chip.
  EnvironmentChanges Environment() const;
  // Points this process's link at this chip (FLASHET_LIBPATH, FLASHET_SIM_CHIP).
  void BindThisProcess() const;
  // The staged FlashetCmd with these words, on this chip.
  ProcessResult RunCmd(const std::vector<std::string>& words,
                       ErrorStream error_stream = ErrorStream::kSeparate) const;

 private:
  TempDir dir_;
  std::string folder_;
};

// A request in short form: the command and the parameter bytes that place it, as upper-case
// hex ("08 30 20": load page block at word 0x30). Data bytes are left out.
std::string ShortForm(const CommandReport& request);

}  // namespace flashet::test
