#include "core/message.h"

namespace flashet {
namespace {

// The process-wide logging callback; null until a front end installs one.
MessageProcType installed_message_proc = nullptr;

}  // namespace

void SetMessageProc(MessageProcType proc) { installed_message_proc = proc; }

MessageProcType GetMessageProc() { return installed_message_proc; }

void Message(const std::string& text, MessageKind kind, bool line_end) {
  if (installed_message_proc != nullptr) installed_message_proc(text.c_str(), kind, line_end ? 1 : 0);
}

}  // namespace flashet
