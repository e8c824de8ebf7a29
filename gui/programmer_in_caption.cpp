#include "gui/programmer_in_caption.h"

#include "core/link.h"
#include "platform/error.h"
#include "transport/programmer_choice.h"

namespace flashet::gui {

std::string ProgrammerToName(const std::optional<std::string>& wanted,
                             const std::vector<ListedProgrammer>& attached) {
  if (wanted) return *wanted;
  if (attached.size() < 2) return "";
  const ListedProgrammer& in_use = attached.front();
  return in_use.serial_number.empty() ? in_use.device_path : in_use.serial_number;
}

std::string ProgrammerToNameNow() {
  const std::optional<std::string> wanted = WantedProgrammer();
  if (wanted) return *wanted;
  try {
    // No operation's claim: listing only reads the system's device list and leaves an open
    // programmer as it is.
    return ProgrammerToName(wanted, TransportBinding::ListProgrammers(
                                        TransportLibraryPath(), kProgrammerVendorId, kProgrammerProductId));
  } catch (const Error&) {
    return "";  // the caption is no place for the transport's fault; an operation reports it
  }
}

}  // namespace flashet::gui
