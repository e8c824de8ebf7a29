#include "tests/support/message_log.h"

#include <utility>

#include "core/message.h"

namespace flashet::test {
namespace {

// MessageProc is a plain function pointer, so what it records lives at namespace scope.
std::vector<LoggedMessage> recorded_messages;
std::function<void(const LoggedMessage&)> message_hook;

void RecordMessage(const char* text, int kind, int line_end) {
  recorded_messages.push_back({text, kind, line_end});
  if (message_hook) message_hook(recorded_messages.back());
}

}  // namespace

void PrintTo(const LoggedMessage& message, std::ostream* out) {
  *out << "{\"" << message.text << "\", " << message.kind << ", " << message.line_end << "}";
}

MessageLog::MessageLog() {
  recorded_messages.clear();
  SetMessageProc(&RecordMessage);
}

MessageLog::~MessageLog() {
  SetMessageProc(nullptr);
  message_hook = nullptr;
  recorded_messages.clear();
}

const std::vector<LoggedMessage>& MessageLog::messages() const { return recorded_messages; }

std::vector<std::string> MessageLog::texts() const {
  std::vector<std::string> texts;
  for (const LoggedMessage& message : recorded_messages) texts.push_back(message.text);
  return texts;
}

void MessageLog::clear() { recorded_messages.clear(); }

void MessageLog::OnMessage(std::function<void(const LoggedMessage&)> hook) {
  message_hook = std::move(hook);
}

}  // namespace flashet::test
