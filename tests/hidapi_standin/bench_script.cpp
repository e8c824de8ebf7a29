#include "tests/hidapi_standin/bench_script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace flashet::standin {
namespace {

uint16_t ParseId(const std::string& word) {
  size_t used = 0;
  const unsigned long value = std::stoul(word, &used, 16);
  // stoul stops at the first character that is not a hex digit, so comparing the used length
  // rejects "12zz"; it throws by itself when there is no digit at all.
  if (used != word.size() || value > 0xFFFF) throw std::runtime_error("bad id " + word);
  return static_cast<uint16_t>(value);
}

// A lone "-" marks a value as absent and keeps the later words in their places.
std::optional<std::string> Optional(const std::string& word) {
  if (word == "-") return std::nullopt;
  return word;
}

void ApplyFlag(const std::string& flag, ScriptedDevice& device) {
  const std::string vanish = "vanish-after=";
  if (flag == "open-fails") {
    device.open_fails = true;
  } else if (flag == "short-write") {
    device.short_write = true;
  } else if (flag == "write-fails") {
    device.write_fails = true;
  } else if (flag == "read-times-out") {
    device.reads_time_out = true;
  } else if (flag.rfind(vanish, 0) == 0) {
    device.vanish_after = std::stoi(flag.substr(vanish.size()));
  } else {
    throw std::runtime_error("unknown flag " + flag);
  }
}

ScriptedDevice ParseDevice(std::istringstream& words) {
  std::string vendor, product, serial, path, chip;
  if (!(words >> vendor >> product >> serial >> path >> chip)) {
    throw std::runtime_error("a device needs VID PID SERIAL PATH CHIP");
  }
  ScriptedDevice device;
  device.vendor_id = ParseId(vendor);
  device.product_id = ParseId(product);
  device.serial_number = Optional(serial);
  device.path = path;
  device.chip_folder = Optional(chip);
  for (std::string flag; words >> flag;) ApplyFlag(flag, device);
  return device;
}

}  // namespace

BenchScript ParseBenchScript(const std::string& text) {
  BenchScript bench;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // Cut before the split, so no word, a path included, can hold a '#'.
    if (const size_t comment = line.find('#'); comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::string item;
    // Blank and comment lines are skipped but already counted, so error messages match the file's
    // line numbers.
    if (!(words >> item)) continue;
    try {
      if (item == "device") {
        bench.devices.push_back(ParseDevice(words));
      } else if (item == "ignore-filter") {
        bench.ignore_filter = true;
      } else {
        throw std::runtime_error("unknown item " + item);
      }
    } catch (const std::exception& failure) {
      throw std::runtime_error("line " + std::to_string(number) + ": " + failure.what());
    }
  }
  return bench;
}

BenchScript ReadBenchScript() {
  const char* file = std::getenv(kBenchVariable);
  if (file == nullptr || *file == '\0') return {};
  std::ifstream stream(file);
  std::stringstream text;
  text << stream.rdbuf();
  try {
    // A failed open ends up here, while an empty file passes and gives a bench without devices.
    if (!stream) throw std::runtime_error("cannot be read");
    return ParseBenchScript(text.str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "hidapi stand-in: %s: %s\n", file, failure.what());
    return {};
  }
}

}  // namespace flashet::standin
