#include "core/transport_binding.h"

#include "platform/error.h"
#include "transport/programmer_list_abi.h"

namespace flashet {
namespace {

Error LibraryError(int code) { return Error("hidport library error! " + std::to_string(code)); }

void Collect(void* context, const char* serial_number, const char* device_path) {
  static_cast<std::vector<ListedProgrammer>*>(context)->push_back(
      {serial_number != nullptr ? serial_number : "", device_path != nullptr ? device_path : ""});
}

}  // namespace

DynamicLibrary TransportBinding::Load(const std::string& library_path) {
  // A relative name would let the loader search the working folder, where a planted library
  // would run with the user's rights.
  if (library_path.empty() || library_path.front() != '/') {
    throw LibraryError(DynamicLibraryError::kLoadFailed);
  }
  try {
    return DynamicLibrary(library_path);
  } catch (const DynamicLibraryError& error) {
    throw LibraryError(error.code());
  }
}

TransportBinding::TransportBinding(const std::string& library_path) : library_(Load(library_path)) {
  // A throw below destroys library_, so an incomplete library is never left loaded.
  try {
    device_ = library_.ResolveAs<CUSBDeviceFunction>("CUSBDevice");
    disconnect_ = library_.ResolveAs<CUSBDisconnectFunction>("CUSBDisconnect");
    write_ = library_.ResolveAs<CUSBWriteFunction>("CUSBWrite");
    read_ = library_.ResolveAs<CUSBReadFunction>("CUSBRead");
  } catch (const DynamicLibraryError& error) {
    throw LibraryError(error.code());
  }
}

std::vector<ListedProgrammer> TransportBinding::ListProgrammers(const std::string& library_path,
                                                                uint32_t vendor_id,
                                                                uint32_t product_id) {
  const DynamicLibrary library = Load(library_path);
  CUSBListFunction list = nullptr;
  try {
    list = library.ResolveAs<CUSBListFunction>(kListExportName);
  } catch (const DynamicLibraryError&) {
    throw Error("The transport " + library_path + " cannot list programmers.");
  }
  std::vector<ListedProgrammer> programmers;
  if (list(vendor_id, product_id, &Collect, &programmers) != 1) {
    throw Error("Listing programmers failed!");
  }
  return programmers;
}

bool TransportBinding::Device(uint32_t vendor_id, uint32_t product_id) const {
  return device_(vendor_id, product_id) != 0;
}

void TransportBinding::Disconnect() const { disconnect_(); }

bool TransportBinding::Write(const CommandReport& report) const {
  return write_(report.data(), static_cast<int32_t>(report.size())) != 0;
}

bool TransportBinding::Read(CommandReport& report) const {
  return read_(report.data(), static_cast<int32_t>(report.size())) != 0;
}

}  // namespace flashet
