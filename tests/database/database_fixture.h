#pragma once
// Helpers of the database tests: device files written into a private folder, and a recorder
// for what the core hands to MessageProc.
#include <string>
#include <vector>

#include "core/message.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

// Writes `contents` byte for byte to `dir`/`name` and returns the path.
std::string WriteTextFile(const TempDir& dir, const std::string& name, const std::string& contents);

// A devices.xml made of the given device elements (each a complete element text).
std::string DevicesXml(const std::vector<std::string>& devices);

// A complete device element with the required children; `extra` goes in after the sizes.
std::string DeviceElement(const std::string& name, const std::string& signature_bytes,
                          const std::string& extra = "");

struct LoggedMessage {
  std::string text;
  int kind;
  int line_end;
  bool operator==(const LoggedMessage&) const = default;
};

// Installs itself as MessageProc for its lifetime and keeps every message.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  const std::vector<LoggedMessage>& messages() const;
};

}  // namespace flashet::test
