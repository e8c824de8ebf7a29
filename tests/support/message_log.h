#pragma once
// Records every message the core hands to its sink, for the life of the object: text, kind
// and line-end flag, in order. The sink is process-wide: a log installs itself for its scope
// and puts back whatever sink was there before.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/message.h"

namespace flashet::test {

struct LoggedMessage {
  std::string text;
  int kind = 0;
  int line_end = 0;
  bool operator==(const LoggedMessage&) const = default;
};
void PrintTo(const LoggedMessage& message, std::ostream* out);
// A message that ends its line.
inline LoggedMessage MessageLine(const std::string& text, int kind = 0) { return {text, kind, 1}; }

class MessageLog {
 public:
  MessageLog();
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  const std::vector<LoggedMessage>& messages() const;
  std::vector<std::string> texts() const;
  void clear();
  // Called with every message as it arrives, while the operation is still running.
  void OnMessage(std::function<void(const LoggedMessage&)> hook);

 private:
  static void Record(void* context, const char* text, int kind, int line_end);

  std::vector<LoggedMessage> messages_;
  std::function<void(const LoggedMessage&)> hook_;
  ScopedMessageSink installed_{{&MessageLog::Record, this}};
};

}  // namespace flashet::test
