#pragma once
// `FlashetCmd --list-programmers`: every attached programmer, one line each, "<serial number>
// <device path>" ("-" for a programmer that reports no serial number), or "No programmer found."
// when there is none; exit code 0. It needs neither the device database nor a chip, and touches
// nothing else. The transport's optional listing export does the work; a transport without it,
// one that cannot be loaded, or a list the system cannot give end the run with one line on
// standard error and exit code 1.
#include <string_view>

namespace flashet::cmd {

inline constexpr std::string_view kOptionListProgrammers = "--list-programmers";

int ListProgrammers();

}  // namespace flashet::cmd
