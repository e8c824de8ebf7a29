#pragma once
// The bench the hidapi stand-in pretends is plugged in, read from the text file named by
// FLASHET_HID_BENCH (read afresh on every enumeration and open, so a test may change it between
// calls). One item per line, '#' starts a comment:
//
//   device VID PID SERIAL PATH CHIP [FLAG...]   ids in hex, "-" for no serial number / no chip
//   ignore-filter                               hid_enumerate lists every device, whatever ids
//                                               it is asked for
//
// CHIP is a virtual chip folder (flashet-sim create): the device is a programmer that forwards
// every report to the virtual programmer on that chip. Without one it is a foreign device that
// swallows writes and never answers. FLAGS: open-fails, short-write, write-fails,
// read-times-out, vanish-after=N (N reports after the open, the device is gone for good).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flashet::standin {

struct ScriptedDevice {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  std::optional<std::string> serial_number;
  std::string path;
  std::optional<std::string> chip_folder;
  bool open_fails = false;
  bool short_write = false;
  bool write_fails = false;
  bool reads_time_out = false;
  std::optional<int> vanish_after;
};

struct BenchScript {
  bool ignore_filter = false;
  std::vector<ScriptedDevice> devices;
};

inline constexpr const char* kBenchVariable = "FLASHET_HID_BENCH";

// The bench of FLASHET_HID_BENCH; empty when it is unset. A file that cannot be read or a line
// that makes no sense is reported on standard error and gives an empty bench, so a broken script
// shows as "no programmer" and a message rather than as a half-read bench.
BenchScript ReadBenchScript();

// Parses the text of a bench file; throws std::runtime_error naming the line at fault.
BenchScript ParseBenchScript(const std::string& text);

}  // namespace flashet::standin
