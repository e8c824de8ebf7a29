/*
 * Turns a chip folder into a ChipState and back, and refuses a folder whose contents do not fit
 * together. Loading parses chip.json, passes it to ReadDescription, where the range and geometry
 * rules sit, and then reads the two memories against the sizes found there. Saving goes the other
 * way through WriteDescription and ReplaceStateFile, and CheckChipState joins both directions to
 * test a state held in memory. Loading and saving take no lock themselves, so a caller that reads,
 * changes and writes back holds a ChipFolderLock around the whole sequence.
 */
#include "sim/chip_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/error.h"
#include "sim/state_file.h"

namespace flashet::sim {
namespace {

using json = nlohmann::ordered_json;

constexpr int kFormatVersion = 1;
constexpr int64_t kMaxFlashSize = 0x800000;   // 8 MiB: far beyond any AVR, far below trouble
constexpr int64_t kMaxEepromSize = 0x10000;   // EEPROM addresses are 16 bits on the wire
constexpr int64_t kMaxPageSize = 1024;

std::string DescriptionPath(const std::string& folder) { return folder + "/chip.json"; }
std::string FlashPath(const std::string& folder) { return folder + "/flash.bin"; }
std::string EepromPath(const std::string& folder) { return folder + "/eeprom.bin"; }

// Reads chip.json fields with one clear line for whatever is wrong with them.
class DescriptionReader {
 public:
  DescriptionReader(const json& object, std::string where)
      : object_(object), where_(std::move(where)) {}

  bool Has(const char* name) const { return object_.contains(name); }

  const json& Field(const char* name, json::value_t type, const char* kind) const {
    const auto found = object_.find(name);
    // The parser stores a whole number without a minus sign as unsigned, a type of its own, so
    // comparing types alone would refuse "format": 1. is_number_integer takes both kinds, while
    // 3.0 is a float and fails.
    const bool is_number = type == json::value_t::number_integer;
    if (found == object_.end() ||
        (is_number ? !found->is_number_integer() : found->type() != type)) {
      Fail(std::string("\"") + name + "\" is missing or not " + kind);
    }
    return *found;
  }

  int64_t Integer(const char* name, int64_t minimum, int64_t maximum) const {
    const json& value = Field(name, json::value_t::number_integer, "a whole number");
    // An unsigned value above INT64_MAX would wrap when converted: 18446744073709551615 would
    // become -1 and pass as "off" for a fault. Capped at INT64_MAX it fails any smaller maximum,
    // and it is accepted where the maximum is INT64_MAX itself.
    const int64_t number = value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX
                               ? INT64_MAX
                               : value.get<int64_t>();
    if (number < minimum || number > maximum) {
      Fail(std::string("\"") + name + "\" is " + std::to_string(number) + ", outside " +
           std::to_string(minimum) + " to " + std::to_string(maximum));
    }
    return number;
  }

  uint8_t Byte(const char* name) const { return static_cast<uint8_t>(Integer(name, 0, 255)); }

  bool Boolean(const char* name) const {
    return Field(name, json::value_t::boolean, "true or false").get<bool>();
  }

  std::string Text(const char* name) const {
    return Field(name, json::value_t::string, "a text").get<std::string>();
  }

  std::array<uint8_t, 3> ThreeBytes(const char* name) const {
    const json& list = Field(name, json::value_t::array, "a list of three bytes");
    std::array<uint8_t, 3> bytes{};
    if (list.size() != bytes.size()) Fail(std::string("\"") + name + "\" must hold three bytes");
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (!list[i].is_number_integer() || list[i].get<int64_t>() < 0 ||
          list[i].get<int64_t>() > 255) {
        Fail(std::string("\"") + name + "\" must hold three bytes (0 to 255)");
      }
      bytes[i] = static_cast<uint8_t>(list[i].get<int64_t>());
    }
    return bytes;
  }

  DescriptionReader Child(const char* name) const {
    return DescriptionReader(Field(name, json::value_t::object, "an object"), where_);
  }

  [[noreturn]] void Fail(const std::string& problem) const { throw Error(where_ + ": " + problem); }

 private:
  // Held by reference: the JSON document must outlive the reader and the readers Child makes,
  // which point into the same document.
  const json& object_;
  std::string where_;
};

Timing TimingFromText(const std::string& text, const DescriptionReader& reader) {
  if (text == "off") return Timing::kOff;
  if (text == "usb") return Timing::kUsb;
  if (text == "isp") return Timing::kIsp;
  reader.Fail("\"timing\" is \"" + text + "\", not off, usb or isp");
}

const char* TimingText(Timing timing) {
  switch (timing) {
    case Timing::kUsb: return "usb";
    case Timing::kIsp: return "isp";
    case Timing::kOff: break;
  }
  return "off";
}

Faults ReadFaults(const DescriptionReader& reader) {
  Faults faults;
  faults.no_programmer = reader.Boolean("no_programmer");
  faults.no_chip = reader.Boolean("no_chip");
  faults.probe_busy = reader.Boolean("probe_busy");
  faults.lose_reply = reader.Integer("lose_reply", -1, INT64_MAX);
  faults.fail_read_block = reader.Integer("fail_read_block", -1, INT64_MAX);
  faults.unplug_after = reader.Integer("unplug_after", -1, INT64_MAX);
  faults.timing = TimingFromText(reader.Text("timing"), reader);
  return faults;
}

// The test for above 0 is needed because 0 & -1 is 0 and would pass. 128 & 127 is 0, so 128
// passes; 96 & 95 is 64, so 96 does not.
bool IsPowerOfTwo(int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

// Fills everything but the two memories, which LoadChipFolder reads afterwards. The order matters:
// flash_size is needed to judge the page size, and fuse_count sets the range of the fuse indexes
// below it. Fields it does not know are ignored.
ChipState ReadDescription(const json& document, const std::string& where) {
  const DescriptionReader reader(document, where);
  if (reader.Integer("format", 0, INT64_MAX) != kFormatVersion) {
    reader.Fail("format " + std::to_string(document["format"].get<int64_t>()) +
                " is not the one this program reads (" + std::to_string(kFormatVersion) + ")");
  }
  ChipState state;
  state.device = reader.Text("device");
  state.signature = reader.ThreeBytes("signature");
  state.flash_size = static_cast<uint32_t>(reader.Integer("flash_size", 2, kMaxFlashSize));
  state.flash_paged = reader.Boolean("flash_paged");
  state.flash_page_size =
      static_cast<uint32_t>(reader.Integer("flash_page_size", 0, kMaxPageSize));
  // A page size of 0 already fails IsPowerOfTwo, so the remainder is never taken by 0. With 8192
  // bytes of flash, 128 passes and 96 is refused; 8000 bytes with 128 leaves 64 over and is
  // refused too. An unpaged chip may hold any value from 0 to 1024 here.
  if (state.flash_paged && (!IsPowerOfTwo(state.flash_page_size) || state.flash_page_size < 2 ||
                            state.flash_size % state.flash_page_size != 0)) {
    reader.Fail("\"flash_page_size\" " + std::to_string(state.flash_page_size) +
                " must be a power of two that divides the flash size");
  }
  state.eeprom_size = static_cast<uint32_t>(reader.Integer("eeprom_size", 0, kMaxEepromSize));
  state.fuse_count = static_cast<int>(reader.Integer("fuse_count", 0, 3));
  state.fuses = reader.ThreeBytes("fuses");
  state.factory_fuses = reader.ThreeBytes("factory_fuses");
  // Folders made before the field existed keep every bit, as they always did.
  if (reader.Has("fuse_bits")) state.fuse_bits = reader.ThreeBytes("fuse_bits");
  state.lock = reader.Byte("lock");
  state.factory_lock = reader.Byte("factory_lock");
  // The highest index depends on fuse_count: with 3 fuse bytes it is 2, and with none the range
  // shrinks to -1 to -1, which leaves "none" as the one valid value.
  state.eesave_fuse = static_cast<int>(reader.Integer("eesave_fuse", -1, state.fuse_count - 1));
  state.eesave_mask = reader.Byte("eesave_mask");
  // Folders made before these fields existed change every fuse bit and keep every lock bit, as
  // they always did.
  if (reader.Has("spien_fuse")) {
    state.spien_fuse = static_cast<int>(reader.Integer("spien_fuse", -1, state.fuse_count - 1));
    state.spien_mask = reader.Byte("spien_mask");
  }
  if (reader.Has("lock_bits")) state.lock_bits = reader.Byte("lock_bits");
  // The same limit as kHighestClockIndex in sim/firmware.cpp. Were the firmware to accept a higher
  // index, the folder saved afterwards could not be loaded again.
  state.spi_clock = static_cast<uint8_t>(reader.Integer("spi_clock", 0, 6));
  state.firmware_major = reader.Byte("firmware_major");
  state.firmware_minor = reader.Byte("firmware_minor");
  state.trace = reader.Boolean("trace");
  state.faults = ReadFaults(reader.Child("faults"));
  const DescriptionReader counters = reader.Child("counters");
  state.reads_since_fault = counters.Integer("reads", 0, INT64_MAX);
  state.block_reads_since_fault = counters.Integer("block_reads", 0, INT64_MAX);
  state.reports_since_fault = counters.Integer("reports", 0, INT64_MAX);
  return state;
}

// Has to name every field ReadDescription asks for. One that is optional there and forgotten here
// would be lost without an error and come back as its default at the next load. The optional
// fields are written too, so an older folder gains them with its first save.
json WriteDescription(const ChipState& state) {
  json faults = {
      {"no_programmer", state.faults.no_programmer},
      {"no_chip", state.faults.no_chip},
      {"probe_busy", state.faults.probe_busy},
      {"lose_reply", state.faults.lose_reply},
      {"fail_read_block", state.faults.fail_read_block},
      {"unplug_after", state.faults.unplug_after},
      {"timing", TimingText(state.faults.timing)},
  };
  json counters = {
      {"reads", state.reads_since_fault},
      {"block_reads", state.block_reads_since_fault},
      {"reports", state.reports_since_fault},
  };
  return json{
      {"format", kFormatVersion},
      {"device", state.device},
      {"signature", state.signature},
      {"flash_size", state.flash_size},
      {"flash_paged", state.flash_paged},
      {"flash_page_size", state.flash_page_size},
      {"eeprom_size", state.eeprom_size},
      {"fuse_count", state.fuse_count},
      {"fuses", state.fuses},
      {"factory_fuses", state.factory_fuses},
      {"fuse_bits", state.fuse_bits},
      {"lock", state.lock},
      {"factory_lock", state.factory_lock},
      {"eesave_fuse", state.eesave_fuse},
      {"eesave_mask", state.eesave_mask},
      {"spien_fuse", state.spien_fuse},
      {"spien_mask", state.spien_mask},
      {"lock_bits", state.lock_bits},
      {"spi_clock", state.spi_clock},
      {"firmware_major", state.firmware_major},
      {"firmware_minor", state.firmware_minor},
      {"trace", state.trace},
      {"faults", faults},
      {"counters", counters},
  };
}

std::string ReadWholeFile(const std::string& path, const std::string& folder,
                          const char* name) {
  const auto fail = [&](int error) {
    return Error(folder + ": cannot read " + name + " (" + std::strerror(error) + ")");
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  std::string contents;
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Kept aside because close may change errno before the message is built.
      const int error = errno;
      close(fd);
      throw fail(error);
    }
    contents.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return contents;
}

std::vector<uint8_t> ReadMemory(const std::string& path, const std::string& folder,
                                const char* name, uint32_t expected_size) {
  const std::string contents = ReadWholeFile(path, folder, name);
  // A longer file is refused as well as a shorter one. eeprom.bin must exist, empty, even when
  // eeprom_size is 0.
  if (contents.size() != expected_size) {
    throw Error(folder + ": " + name + " holds " + std::to_string(contents.size()) +
                " bytes where the chip has " + std::to_string(expected_size));
  }
  return std::vector<uint8_t>(contents.begin(), contents.end());
}

int LineOfOffset(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

void WriteMemory(const std::string& path, const std::vector<uint8_t>& memory) {
  ReplaceStateFile(path, std::string_view(reinterpret_cast<const char*>(memory.data()),
                                          memory.size()));
}

}  // namespace

ChipState LoadChipFolder(const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw Error(folder + ": no such chip folder");
  }
  if (!std::filesystem::exists(DescriptionPath(folder), error)) {
    throw Error(folder + ": not a chip folder (chip.json is missing)");
  }
  const std::string text = ReadWholeFile(DescriptionPath(folder), folder, "chip.json");
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& failure) {
    throw Error(folder + "/chip.json: not valid JSON (line " +
                std::to_string(LineOfOffset(text, failure.byte > 0 ? failure.byte - 1 : 0)) + ")");
  } catch (const json::out_of_range&) {
    // A number no double holds (6e6666): the reader's own error must not leave the loader.
    throw Error(folder + "/chip.json: not valid JSON (a number is out of range)");
  }
  if (!document.is_object()) throw Error(folder + "/chip.json: not a chip description");
  ChipState state = ReadDescription(document, folder + "/chip.json");
  state.flash = ReadMemory(FlashPath(folder), folder, "flash.bin", state.flash_size);
  state.eeprom = ReadMemory(EepromPath(folder), folder, "eeprom.bin", state.eeprom_size);
  return state;
}

void SaveChipFolder(const std::string& folder, const ChipState& state) {
  // Memories first, description last: a crash in between leaves memories that still fit the
  // description, since their sizes never change after creation.
  WriteMemory(FlashPath(folder), state.flash);
  WriteMemory(EepromPath(folder), state.eeprom);
  ReplaceStateFile(DescriptionPath(folder), WriteDescription(state).dump(2) + "\n");
}

// `saved` must match what the folder holds now, or a change to a memory is missed. chip.json is
// written without comparing, as its counters move even when the chip was merely read.
void SaveChipFolderChanges(const std::string& folder, const ChipState& state,
                           const ChipState& saved) {
  if (state.flash != saved.flash) WriteMemory(FlashPath(folder), state.flash);
  if (state.eeprom != saved.eeprom) WriteMemory(EepromPath(folder), state.eeprom);
  ReplaceStateFile(DescriptionPath(folder), WriteDescription(state).dump(2) + "\n");
}

// Failing to get the lock is not reported: the constructor returns normally and the caller cannot
// tell. flock ties the lock to the open file, so a second ChipFolderLock on the same folder waits
// even within one process.
ChipFolderLock::ChipFolderLock(const std::string& folder) {
  fd_ = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  // Bounded: a holder that never lets go (a test holding the transport open while it runs the
  // tool) must not hang anybody; after the limit the folder is used unlocked, as before.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Errors other than busy or interrupted, such as a file system without locks, end the wait at
    // once.
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Closing releases the lock. The .lock file stays: if it were removed, one program could lock the
// old file while another locks a new one, and both would go ahead.
ChipFolderLock::~ChipFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void CheckChipState(const ChipState& state, const std::string& where) {
  // Sends the state through the same reader a folder goes through, so a rule added to
  // ReadDescription holds here too. The result is dropped; what counts is whether it throws.
  static_cast<void>(ReadDescription(WriteDescription(state), where));
  if (state.flash.size() != state.flash_size || state.eeprom.size() != state.eeprom_size) {
    throw Error(where + ": the memories do not match their sizes");
  }
}

// With fuse_bits 0x07, writing 0x02 stores 0x02 | 0xF8 = 0xFA. An index above 2 makes at() throw.
uint8_t FuseAsStored(const ChipState& state, size_t index, uint8_t value) {
  return static_cast<uint8_t>(value | ~state.fuse_bits.at(index));
}

std::string PulledChipMarker(const std::string& folder) { return folder + "/chip-pulled"; }

bool PulledChipMarked(const std::string& marker) { return ::access(marker.c_str(), F_OK) == 0; }

// Without the first test an unset fault, -1, would count as reached at once. With unplug_after 3
// the fault has fired once three reports are counted; with 0 it has fired from the start.
bool IsUnplugged(const ChipState& state) {
  return state.faults.unplug_after >= 0 &&
         state.reports_since_fault >= state.faults.unplug_after;
}

// The counters go back with the faults, as fault numbers count from the moment a fault is set.
// With 5 block reads still counted, a new fail_read_block of 0 would never match.
void ClearFaults(ChipState& state) {
  state.faults = Faults{};
  state.reads_since_fault = 0;
  state.block_reads_since_fault = 0;
  state.reports_since_fault = 0;
}

}  // namespace flashet::sim
