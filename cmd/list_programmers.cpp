#include "cmd/list_programmers.h"

#include <optional>
#include <string>
#include <vector>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "core/link.h"
#include "core/message.h"

namespace flashet::cmd {
namespace {

std::string LineOf(const ListedProgrammer& programmer) {
  const std::string serial = programmer.serial_number.empty() ? "-" : programmer.serial_number;
  return serial + " " + programmer.device_path;
}

}  // namespace

int ListProgrammers() {
  // The core says on the console when it refuses the listing (the programmer is busy). Its
  // errors end the run as every error does: one line on standard error, exit code 1.
  SetMessageProc(ConsoleMessageProc);
  const std::optional<std::vector<ListedProgrammer>> programmers = ListAttachedProgrammers();
  if (!programmers) return kExitStopped;
  if (programmers->empty()) WriteOutputLine("No programmer found.");
  for (const ListedProgrammer& programmer : *programmers) WriteOutputLine(LineOf(programmer));
  return kExitSuccess;
}

}  // namespace flashet::cmd
