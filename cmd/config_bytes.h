#pragma once
// "--fuses LOW[:HIGH[:EXTENDED]]" and "--lock BYTE": fuse and lock bytes written after the
// memories (fuses, then the lock byte last) and read back. Values are checked before the chip is
// touched (the run's change plan, core/change_plan.h): more fuse bytes than the device has, a
// change to a field that must not change (SPIEN, RSTDISBL, DWEN; judged against the chip's
// present value) or an option no list holds stops the run (code 1). "--allow-lockout" lets
// RSTDISBL and DWEN change (the core then warns), never SPIEN.
// Fuse bytes left out keep what the chip holds. A read-back compares the bits the device's fields
// own and, when they differ, logs the fuse editor's lines and ends with "Fuse bits do not match!"
// or "Lock bits do not match!".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmd/command_line.h"
#include "core/config_byte_fields.h"

namespace flashet::cmd {

struct ConfigRequest {
  std::vector<uint8_t> fuses;  // as given, low first; empty when "--fuses" is absent
  std::optional<uint8_t> lock;
  LockoutPolicy lockout = LockoutPolicy::kKeepProtected;
};

// The request from the command line, or the line that refuses a value that is not a hexadecimal
// byte ("Fuse bytes (--fuses E2:XY) in wrong format.").
struct ParsedConfigRequest {
  ConfigRequest request;
  std::optional<std::string> error;
};
ParsedConfigRequest ParseConfigRequest(CommandLine& line);

// Writes and reads back what the request names (fuses, then the lock byte). The lock byte is
// left alone, with a line saying so, when an earlier step of the run or the fuses failed. False
// when anything failed, `earlier_steps_succeeded` included; the core and this step logged why.
bool RunConfigSteps(const ConfigRequest& request, bool earlier_steps_succeeded);

}  // namespace flashet::cmd
