#include "tests/support/message_log.h"

#include <utility>

namespace flashet::test {

void PrintTo(const LoggedMessage& message, std::ostream* out) {
  *out << "{\"" << message.text << "\", " << message.kind << ", " << message.line_end << "}";
}

MessageLog::MessageLog() = default;
MessageLog::~MessageLog() = default;

void MessageLog::Record(void* context, const char* text, int kind, int line_end) {
  auto* log = static_cast<MessageLog*>(context);
  log->messages_.push_back({text, kind, line_end});
  if (log->hook_) log->hook_(log->messages_.back());
}

const std::vector<LoggedMessage>& MessageLog::messages() const { return messages_; }

std::vector<std::string> MessageLog::texts() const {
  std::vector<std::string> texts;
  for (const LoggedMessage& message : messages_) texts.push_back(message.text);
  return texts;
}

void MessageLog::clear() { messages_.clear(); }

void MessageLog::OnMessage(std::function<void(const LoggedMessage&)> hook) {
  hook_ = std::move(hook);
}

}  // namespace flashet::test
