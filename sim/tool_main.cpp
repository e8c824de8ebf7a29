// flashet-sim: creates, inspects, fills and dumps virtual chips and sets their faults.
#include <exception>
#include <iostream>
#include <string>

#include "platform/error.h"
#include "sim/tool_commands.h"

namespace {

constexpr const char* kUsage =
    "Usage: flashet-sim COMMAND DIR [OPTIONS]\n"
    "Virtual AVR chips for the virtual programmer (FLASHET_SIM_CHIP=DIR).\n"
    "\n"
    "  create DIR --device NAME [--devices FILE]   a blank chip of device NAME\n"
    "                                              (FILE: LibPath's AVR/devices.xml by default)\n"
    "  show DIR                                    the chip's state, one item per line\n"
    "  dump DIR --flash|--eeprom FILE.hex          the whole memory into an Intel HEX file\n"
    "  load DIR --flash|--eeprom FILE.hex          the memory as erase-then-program leaves it\n"
    "  fault DIR OPTION...                         set faults (several at once allowed):\n"
    "      --no-programmer  --no-chip  --probe-busy  --lose-reply N  --fail-read-block N\n"
    "      --unplug-after N  --timing usb|isp|off  --clear\n"
    "  set DIR [--firmware MAJOR.MINOR] [--fuses HH...] [--lock HH] [--clock 0-6]\n"
    "          [--signature HH HH HH]\n"
    "  trace DIR on|off                            append every report to DIR/trace.log\n"
    "  --help                                      this text\n"
    "  --version                                   the program's name and version\n";

int Run(const std::string& command, const flashet::sim::Arguments& arguments) {
  using namespace flashet::sim;
  if (command == "create") {
    CreateCommand(arguments);
  } else if (command == "show") {
    ShowCommand(arguments, std::cout);
  } else if (command == "dump") {
    DumpCommand(arguments);
  } else if (command == "load") {
    LoadCommand(arguments);
  } else if (command == "fault") {
    FaultCommand(arguments);
  } else if (command == "set") {
    SetCommand(arguments);
  } else if (command == "trace") {
    TraceCommand(arguments);
  } else {
    throw flashet::Error("unknown command " + command + " (see flashet-sim --help)");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "flashet-sim " << FLASHET_VERSION << "\n";
    return 0;
  }
  const flashet::sim::Arguments arguments(argv + 2, argv + argc);
  try {
    return Run(command, arguments);
  } catch (const std::exception& failure) {
    std::cout.flush();
    std::cerr << "flashet-sim: " << failure.what() << "\n";
    return 1;
  }
}
