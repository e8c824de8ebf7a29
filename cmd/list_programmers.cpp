#include "cmd/list_programmers.h"

#include <string>
#include <vector>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "core/link.h"
#include "transport/programmer_list_abi.h"
#include "platform/dynlib.h"
#include "platform/libpath.h"

namespace flashet::cmd {
namespace {

struct ListedProgrammer {
  std::string serial_number;
  std::string device_path;
};

void Collect(void* context, const char* serial_number, const char* device_path) {
  static_cast<std::vector<ListedProgrammer>*>(context)->push_back(
      {serial_number != nullptr ? serial_number : "", device_path != nullptr ? device_path : ""});
}

std::string LineOf(const ListedProgrammer& programmer) {
  const std::string serial = programmer.serial_number.empty() ? "-" : programmer.serial_number;
  return serial + " " + programmer.device_path;
}

}  // namespace

int ListProgrammers() {
  const std::string transport = ResolveLibPath() + "hidport/hidport.so";
  std::vector<ListedProgrammer> programmers;
  try {
    const DynamicLibrary library(transport);
    CUSBListFunction list = nullptr;
    try {
      list = library.ResolveAs<CUSBListFunction>(kListExportName);
    } catch (const DynamicLibraryError&) {
      WriteErrorLine("The transport " + transport + " cannot list programmers.");
      return kExitStopped;
    }
    if (list(kProgrammerVendorId, kProgrammerProductId, &Collect, &programmers) != 1) {
      WriteErrorLine("Listing programmers failed!");
      return kExitStopped;
    }
  } catch (const DynamicLibraryError& error) {
    // The same words the programming runs use for a transport that cannot be loaded.
    WriteErrorLine("hidport library error! " + std::to_string(error.code()));
    return kExitStopped;
  }
  if (programmers.empty()) WriteConsoleLine("No programmer found.");
  for (const ListedProgrammer& programmer : programmers) WriteConsoleLine(LineOf(programmer));
  return kExitSuccess;
}

}  // namespace flashet::cmd
