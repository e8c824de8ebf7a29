#pragma once
// The core's one logging sink for the process. Every step, success and failure of a core
// operation is reported through it; nothing in the core prints. Until a front end installs a
// sink, messages are discarded. The text is valid only during the call.
//
// Two ways in: a plain cdecl MessageProc (what FlashetCmd and the library's C callers use), or
// a sink that carries the installer's context pointer back on every call (a window, a test
// recorder), so no front end needs a global to find its log.
#include <string>

namespace flashet {

enum MessageKind : int { kMessagePlain = 0, kMessageError = 1, kMessageSuccess = 2 };

// cdecl; text NUL-terminated; line_end 1 = a line of its own, 0 = continues the last line
// (progress dots).
using MessageProcType = void (*)(const char* text, int kind, int line_end);

// The same call with the installer's context handed back first.
using MessageSinkProc = void (*)(void* context, const char* text, int kind, int line_end);
struct MessageSink {
  MessageSinkProc proc = nullptr;
  void* context = nullptr;
};

// Installs a plain MessageProc (null discards). GetMessageProc gives it back, or null when the
// installed sink is not a plain MessageProc.
void SetMessageProc(MessageProcType proc);
MessageProcType GetMessageProc();

void SetMessageSink(MessageSink sink);
MessageSink GetMessageSink();

// Installs a sink for its scope and puts back whatever was installed before, on every way out.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink sink);
  ~ScopedMessageSink();
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink previous_;
  MessageProcType previous_plain_;
};

// Hands one message to the installed sink (or drops it when none is installed).
void Message(const std::string& text, MessageKind kind, bool line_end = true);

}  // namespace flashet
