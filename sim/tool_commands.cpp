#include "sim/tool_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "platform/hex_text.h"
#include "platform/libpath.h"
#include "sim/chip_state.h"

namespace flashet::sim {
namespace {

// Walks the arguments of one command: the chip folder first, then options and their values.
class ArgumentCursor {
 public:
  ArgumentCursor(const Arguments& arguments, std::string command)
      : arguments_(arguments), command_(std::move(command)) {}

  std::string Folder() {
    if (arguments_.empty() || IsOption(arguments_[0])) {
      throw Error(command_ + ": the chip folder is missing (see flashet-sim --help)");
    }
    return arguments_[next_++];
  }
  bool Done() const { return next_ >= arguments_.size(); }
  std::string Next() { return arguments_[next_++]; }
  // The value after `option`.
  std::string Value(const std::string& option) {
    if (Done() || IsOption(arguments_[next_])) throw Error(option + " needs a value");
    return Next();
  }
  // Every value up to the next option.
  std::vector<std::string> Values() {
    std::vector<std::string> values;
    while (!Done() && !IsOption(arguments_[next_])) values.push_back(Next());
    return values;
  }
  [[noreturn]] void Unknown(const std::string& argument) const {
    throw Error(command_ + ": unknown option " + argument + " (see flashet-sim --help)");
  }

 private:
  static bool IsOption(const std::string& text) { return text.rfind("--", 0) == 0; }

  const Arguments& arguments_;
  std::string command_;
  size_t next_ = 0;
};

uint8_t HexByteArgument(const std::string& text) {
  const std::optional<uint8_t> value = ParseHexByte(text);
  if (!value) throw Error("'" + text + "' is not a byte in hexadecimal (00 to FF)");
  return *value;
}

int64_t ParseCount(const std::string& option, const std::string& text, int64_t maximum) {
  int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > maximum) {
    throw Error(option + " needs a whole number from 0 to " + std::to_string(maximum) +
                ", not '" + text + "'");
  }
  return value;
}

std::string FaultsText(const ChipState& chip) {
  const Faults& faults = chip.faults;
  std::string text;
  const auto add = [&text](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
  if (faults.no_programmer) add("no-programmer");
  if (faults.no_chip) add("no-chip");
  if (faults.probe_busy) add("probe-busy");
  if (faults.lose_reply >= 0) add("lose-reply=" + std::to_string(faults.lose_reply));
  if (faults.fail_read_block >= 0) add("fail-read-block=" + std::to_string(faults.fail_read_block));
  if (faults.unplug_after >= 0) add("unplug-after=" + std::to_string(faults.unplug_after));
  if (faults.timing == Timing::kUsb) add("timing=usb");
  if (faults.timing == Timing::kIsp) add("timing=isp");
  return text.empty() ? "none" : text;
}

size_t ProgrammedBytes(const std::vector<uint8_t>& memory) {
  return static_cast<size_t>(
      std::count_if(memory.begin(), memory.end(), [](uint8_t value) { return value != 0xFF; }));
}

// Which memory a dump or load works on, from its --flash / --eeprom option.
struct MemoryChoice {
  bool flash = true;
  std::string file;
};

MemoryChoice ReadMemoryChoice(ArgumentCursor& cursor, const std::string& command) {
  std::optional<MemoryChoice> choice;
  while (!cursor.Done()) {
    const std::string option = cursor.Next();
    if (option != "--flash" && option != "--eeprom") cursor.Unknown(option);
    if (choice) throw Error(command + ": give either --flash or --eeprom, once");
    choice = MemoryChoice{option == "--flash", cursor.Value(option)};
  }
  if (!choice) throw Error(command + ": --flash FILE or --eeprom FILE is missing");
  return *choice;
}

}  // namespace

void CreateCommand(const Arguments& arguments) {
  ArgumentCursor cursor(arguments, "create");
  const std::string folder = cursor.Folder();
  std::string device;
  std::string devices_xml = ResolveLibPath() + "AVR/devices.xml";
  while (!cursor.Done()) {
    const std::string option = cursor.Next();
    if (option == "--device") {
      device = cursor.Value(option);
    } else if (option == "--devices") {
      devices_xml = cursor.Value(option);
    } else {
      cursor.Unknown(option);
    }
  }
  if (device.empty()) throw Error("create: --device NAME is missing");
  const ChipState chip = CreateChipState(devices_xml, device);
  CheckChipState(chip, device + " in " + devices_xml);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw Error(folder + ": cannot create the folder (" + error.message() + ")");
  const ChipFolderLock lock(folder);
  SaveChipFolder(folder, chip);
}

void ShowCommand(const Arguments& arguments, std::ostream& out) {
  ArgumentCursor cursor(arguments, "show");
  const std::string folder = cursor.Folder();
  if (!cursor.Done()) cursor.Unknown(cursor.Next());
  const ChipFolderLock lock(folder);
  const ChipState chip = LoadChipFolder(folder);
  std::string fuses;
  for (int i = 0; i < chip.fuse_count; ++i) {
    fuses += (i > 0 ? " " : "") + HexByte(chip.fuses[static_cast<size_t>(i)]);
  }
  out << "device: " << chip.device << "\n"
      << "signature: " << HexByte(chip.signature[0]) << " " << HexByte(chip.signature[1]) << " "
      << HexByte(chip.signature[2]) << "\n"
      << "fuses: " << (fuses.empty() ? "none" : fuses) << "\n"
      << "lock: " << HexByte(chip.lock) << "\n"
      << "clock: " << int{chip.spi_clock} << "\n"
      << "firmware: " << int{chip.firmware_major} << "." << int{chip.firmware_minor} << "\n"
      << "faults: " << FaultsText(chip) << "\n"
      << "flash: " << ProgrammedBytes(chip.flash) << " of " << chip.flash_size
      << " bytes programmed\n"
      << "eeprom: " << ProgrammedBytes(chip.eeprom) << " of " << chip.eeprom_size
      << " bytes programmed\n"
      << "trace: " << (chip.trace ? "on" : "off") << "\n";
}

void DumpCommand(const Arguments& arguments) {
  ArgumentCursor cursor(arguments, "dump");
  const std::string folder = cursor.Folder();
  const MemoryChoice choice = ReadMemoryChoice(cursor, "dump");
  const ChipFolderLock lock(folder);
  const ChipState chip = LoadChipFolder(folder);
  const std::vector<uint8_t>& memory = choice.flash ? chip.flash : chip.eeprom;
  if (static_cast<int64_t>(memory.size()) > TVTXHexFile::ImageCapacity) {
    throw Error(folder + ": the memory is larger than a HEX image holds");
  }
  TVTXHexFile image;
  image.WriteBytes(memory.data(), static_cast<int64_t>(memory.size()), 0);
  image.SaveToFile(choice.file);
}

void LoadCommand(const Arguments& arguments) {
  ArgumentCursor cursor(arguments, "load");
  const std::string folder = cursor.Folder();
  const MemoryChoice choice = ReadMemoryChoice(cursor, "load");
  const ChipFolderLock lock(folder);
  ChipState chip = LoadChipFolder(folder);
  TVTXHexFile image;
  image.LoadFromFile(choice.file);
  std::vector<uint8_t>& memory = choice.flash ? chip.flash : chip.eeprom;
  if (image.GetSize() > static_cast<int64_t>(memory.size())) {
    throw Error(choice.file + ": " + std::to_string(image.GetSize()) + " bytes do not fit the " +
                (choice.flash ? "flash" : "EEPROM") + " of " + chip.device + " (" +
                std::to_string(memory.size()) + " bytes)");
  }
  std::fill(memory.begin(), memory.end(), 0xFF);
  image.ReadBytes(image.GetSize(), memory.data(), 0);
  SaveChipFolder(folder, chip);
}

// The mark that tells a program holding the chip that it was pulled. It lives only while the
// command runs: once the fault is saved the program sees it there, and a command that fails
// must not leave a fault behind that nobody set.
class PulledChipMark {
 public:
  explicit PulledChipMark(std::string path) : path_(std::move(path)) {
    std::ofstream marker(path_);
    if (!marker) throw Error("cannot mark the chip as pulled: " + path_);
  }
  ~PulledChipMark() {
    std::error_code ignored;  // nothing more to do when it is gone already
    std::filesystem::remove(path_, ignored);
  }
  PulledChipMark(const PulledChipMark&) = delete;
  PulledChipMark& operator=(const PulledChipMark&) = delete;

 private:
  std::string path_;
};

void FaultCommand(const Arguments& arguments) {
  ArgumentCursor cursor(arguments, "fault");
  const std::string folder = cursor.Folder();
  if (cursor.Done()) throw Error("fault: give at least one fault option or --clear");
  // A chip pulled while a program works on it is gone at once, not when the program lets go.
  const bool pulled = std::find(arguments.begin(), arguments.end(), "--no-chip") != arguments.end();
  std::optional<PulledChipMark> pulled_mark;
  if (pulled) pulled_mark.emplace(PulledChipMarker(folder));
  const ChipFolderLock lock(folder);
  ChipState chip = LoadChipFolder(folder);
  // --clear wipes what was set before this command, wherever it stands; faults named with it
  // still apply.
  const bool clear = std::find(arguments.begin(), arguments.end(), "--clear") != arguments.end();
  Faults faults = clear ? Faults{} : chip.faults;
  while (!cursor.Done()) {
    const std::string option = cursor.Next();
    if (option == "--clear") {
      continue;
    } else if (option == "--no-programmer") {
      faults.no_programmer = true;
    } else if (option == "--no-chip") {
      faults.no_chip = true;
    } else if (option == "--probe-busy") {
      faults.probe_busy = true;
    } else if (option == "--lose-reply") {
      faults.lose_reply = ParseCount(option, cursor.Value(option), INT32_MAX);
    } else if (option == "--fail-read-block") {
      faults.fail_read_block = ParseCount(option, cursor.Value(option), INT32_MAX);
    } else if (option == "--unplug-after") {
      faults.unplug_after = ParseCount(option, cursor.Value(option), INT32_MAX);
    } else if (option == "--timing") {
      const std::string timing = cursor.Value(option);
      if (timing == "usb") {
        faults.timing = Timing::kUsb;
      } else if (timing == "isp") {
        faults.timing = Timing::kIsp;
      } else if (timing == "off") {
        faults.timing = Timing::kOff;
      } else {
        throw Error("--timing takes usb, isp or off, not '" + timing + "'");
      }
    } else {
      cursor.Unknown(option);
    }
  }
  ClearFaults(chip);  // the counters count from now
  chip.faults = faults;
  SaveChipFolder(folder, chip);
}

void SetCommand(const Arguments& arguments) {
  ArgumentCursor cursor(arguments, "set");
  const std::string folder = cursor.Folder();
  if (cursor.Done()) throw Error("set: give at least one of --firmware, --fuses, --lock, --clock, --signature");
  const ChipFolderLock lock(folder);
  ChipState chip = LoadChipFolder(folder);
  while (!cursor.Done()) {
    const std::string option = cursor.Next();
    if (option == "--firmware") {
      const std::string text = cursor.Value(option);
      const size_t dot = text.find('.');
      if (dot == std::string::npos) throw Error("--firmware needs MAJOR.MINOR, not '" + text + "'");
      chip.firmware_major = static_cast<uint8_t>(ParseCount("--firmware", text.substr(0, dot), 255));
      chip.firmware_minor = static_cast<uint8_t>(ParseCount("--firmware", text.substr(dot + 1), 255));
    } else if (option == "--fuses") {
      const std::vector<std::string> values = cursor.Values();
      if (values.size() != static_cast<size_t>(chip.fuse_count)) {
        throw Error(chip.device + " has " + std::to_string(chip.fuse_count) +
                    " fuse bytes; --fuses gave " + std::to_string(values.size()));
      }
      // A chip cannot hold a 0 in a fuse bit it lacks, whoever sets it.
      for (size_t i = 0; i < values.size(); ++i) {
        chip.fuses[i] = FuseAsStored(chip, i, HexByteArgument(values[i]));
      }
    } else if (option == "--lock") {
      chip.lock = HexByteArgument(cursor.Value(option));
    } else if (option == "--clock") {
      chip.spi_clock = static_cast<uint8_t>(ParseCount(option, cursor.Value(option), 6));
    } else if (option == "--signature") {
      const std::vector<std::string> values = cursor.Values();
      if (values.size() != 3) throw Error("--signature needs three bytes");
      for (size_t i = 0; i < 3; ++i) chip.signature[i] = HexByteArgument(values[i]);
    } else {
      cursor.Unknown(option);
    }
  }
  SaveChipFolder(folder, chip);
}

void TraceCommand(const Arguments& arguments) {
  ArgumentCursor cursor(arguments, "trace");
  const std::string folder = cursor.Folder();
  const std::string setting = cursor.Done() ? "" : cursor.Next();
  if (setting != "on" && setting != "off") throw Error("trace: give on or off");
  if (!cursor.Done()) cursor.Unknown(cursor.Next());
  const ChipFolderLock lock(folder);
  ChipState chip = LoadChipFolder(folder);
  chip.trace = setting == "on";
  SaveChipFolder(folder, chip);
}

}  // namespace flashet::sim
