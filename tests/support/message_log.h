#pragma once
// Records every message the core hands to MessageProc, for the life of the object: text, kind
// and line-end flag, in order. Only one may exist at a time (MessageProc is process-wide).
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace flashet::test {

struct LoggedMessage {
  std::string text;
  int kind = 0;
  int line_end = 0;
  bool operator==(const LoggedMessage&) const = default;
};
void PrintTo(const LoggedMessage& message, std::ostream* out);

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
};

}  // namespace flashet::test
