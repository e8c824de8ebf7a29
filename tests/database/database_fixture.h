#pragma once
// Helpers of the database tests: device files written into a private folder; MessageLog
// records what the core hands to MessageProc.
#include <algorithm>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/message.h"
#include "tests/support/message_log.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

// Writes `contents` byte for byte to `dir`/`name` and returns the path.
std::string WriteTextFile(const TempDir& dir, const std::string& name, const std::string& contents);

// A devices.xml made of the given device elements (each a complete element text).
std::string DevicesXml(const std::vector<std::string>& devices);

// A complete device element with the required children; `extra` goes in after the sizes.
std::string DeviceElement(const std::string& name, const std::string& signature_bytes,
                          const std::string& extra = "");

// A device list that records what the database does to it: "append:<name>", "select-first",
// "repaint".
class RecordingList : public DeviceListControl {
 public:
  void AppendEntry(const std::string& caption) override { events.push_back("append:" + caption); }
  int EntryCount() const override {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const std::string& e) {
      return e.starts_with("append:");
    }));
  }
  void SelectFirstEntry() override { events.push_back("select-first"); }
  void Repaint() override { events.push_back("repaint"); }
  std::vector<std::string> events;
};


}  // namespace flashet::test
