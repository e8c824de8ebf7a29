#include "core/message.h"

namespace flashet {
namespace {

// The process-wide sink; empty until a front end installs one. A plain MessageProc is kept
// beside it and reached through a trampoline, since a function pointer cannot portably travel
// as the context pointer.
MessageSink installed_sink;
MessageProcType installed_plain_proc = nullptr;

void CallPlainProc(void* /*context*/, const char* text, int kind, int line_end) {
  if (installed_plain_proc != nullptr) installed_plain_proc(text, kind, line_end);
}

}  // namespace

void SetMessageProc(MessageProcType proc) {
  installed_plain_proc = proc;
  installed_sink = proc != nullptr ? MessageSink{&CallPlainProc, nullptr} : MessageSink{};
}

MessageProcType GetMessageProc() {
  return installed_sink.proc == &CallPlainProc ? installed_plain_proc : nullptr;
}

void SetMessageSink(MessageSink sink) {
  installed_plain_proc = nullptr;
  installed_sink = sink;
}

MessageSink GetMessageSink() { return installed_sink; }

ScopedMessageSink::ScopedMessageSink(MessageSink sink)
    : previous_(installed_sink), previous_plain_(installed_plain_proc) {
  SetMessageSink(sink);
}

ScopedMessageSink::~ScopedMessageSink() {
  installed_sink = previous_;
  installed_plain_proc = previous_plain_;
}

void Message(const std::string& text, MessageKind kind, bool line_end) {
  if (installed_sink.proc != nullptr) {
    installed_sink.proc(installed_sink.context, text.c_str(), kind, line_end ? 1 : 0);
  }
}

}  // namespace flashet
