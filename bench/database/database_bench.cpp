// Loading the shipped devices.xml and finding its last device by name and by signature, the
// worst case of the linear searches. A bare pugixml parse of the same bytes is the baseline.
#include <benchmark/benchmark.h>

#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "core/device_database.h"
#include "core/integer_text.h"
#include "tests/support/stage.h"

namespace flashet {
namespace {

std::string DevicesPath() { return test::SourceFile("data/AVR/devices.xml"); }

void BM_PugixmlParseOnly(benchmark::State& state) {
  std::ifstream in(DevicesPath(), std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  const std::string text = contents.str();
  for (auto _ : state) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size(), pugi::parse_minimal));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadDeviceFile(benchmark::State& state) {
  for (auto _ : state) {
    DeviceDatabase database;
    if (!database.LoadDeviceFile(DevicesPath())) state.SkipWithError("devices.xml not loaded");
    benchmark::DoNotOptimize(database.HasCurrentDevice());
  }
}
BENCHMARK(BM_LoadDeviceFile)->Unit(benchmark::kMillisecond);

struct LastDevice {
  std::string name;
  uint8_t signature[3];
};

LastDevice FindLastDevice(DeviceDatabase& database) {
  LastDevice last{};
  for (bool found = database.SelectFirstDevice(); found; found = database.SelectNextDevice()) {
    last.name = database.DeviceName();
    const XmlElement signature = database.CurrentDevice().Child("SIGNATURE");
    last.signature[0] = static_cast<uint8_t>(ParseIntegerText(signature.Child("BYTE1").Text()));
    last.signature[1] = static_cast<uint8_t>(ParseIntegerText(signature.Child("BYTE2").Text()));
    last.signature[2] = static_cast<uint8_t>(ParseIntegerText(signature.Child("BYTE3").Text()));
  }
  return last;
}

void BM_FindLastDeviceByName(benchmark::State& state) {
  DeviceDatabase database;
  if (!database.LoadDeviceFile(DevicesPath())) state.SkipWithError("devices.xml not loaded");
  const LastDevice last = FindLastDevice(database);
  for (auto _ : state) {
    if (!database.FindDeviceByName(last.name)) state.SkipWithError("last device not found");
  }
}
BENCHMARK(BM_FindLastDeviceByName)->Unit(benchmark::kMicrosecond);

void BM_FindLastDeviceBySignature(benchmark::State& state) {
  DeviceDatabase database;
  if (!database.LoadDeviceFile(DevicesPath())) state.SkipWithError("devices.xml not loaded");
  const LastDevice last = FindLastDevice(database);
  for (auto _ : state) {
    if (!database.FindDeviceBySignature(last.signature[0], last.signature[1], last.signature[2])) {
      state.SkipWithError("last signature not found");
    }
  }
}
BENCHMARK(BM_FindLastDeviceBySignature)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace flashet
