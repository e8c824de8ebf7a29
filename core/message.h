#pragma once
// MessageProc: the core's one logging callback for the process. Every step, success and
// failure of a core operation is reported through it; nothing in the core prints. Until a front
// end installs one, messages are discarded. The text is valid only during the call.
#include <string>

namespace flashet {

enum MessageKind : int { kMessagePlain = 0, kMessageError = 1, kMessageSuccess = 2 };

// cdecl; text NUL-terminated; line_end 1 = a line of its own, 0 = continues the last line
// (progress dots).
using MessageProcType = void (*)(const char* text, int kind, int line_end);

void SetMessageProc(MessageProcType proc);
MessageProcType GetMessageProc();

// Hands one message to the installed MessageProc (or drops it when none is installed).
void Message(const std::string& text, MessageKind kind, bool line_end = true);

}  // namespace flashet
