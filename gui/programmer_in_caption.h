#pragma once
// Which programmer the caption names. Two windows on two programmers look alike, so the caption
// names the programmer when FLASHET_PROGRAMMER picks one (as the variable names it: serial
// number or device path), and, with none picked, when several are attached (the first the
// transport lists, the one the core opens: by its serial number, else its device path). With a
// single programmer and none picked there is nothing to tell apart: no name.
#include <optional>
#include <string>
#include <vector>

#include "core/transport_binding.h"

namespace flashet::gui {

std::string ProgrammerToName(const std::optional<std::string>& wanted,
                             const std::vector<ListedProgrammer>& attached);

// ProgrammerToName for this process's FLASHET_PROGRAMMER and the programmers the transport
// lists now. A transport that cannot list names none.
std::string ProgrammerToNameNow();

}  // namespace flashet::gui
