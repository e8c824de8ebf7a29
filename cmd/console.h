#pragma once
// FlashetCmd's console: every message, the core's and its own, goes to standard output.
#include <string>

namespace flashet::cmd {

// The console MessageProc: writes the text alone (the kind is not shown); ends the line when
// line_end is set, otherwise leaves it open and flushes, so a progress dot shows at once even
// when standard output is a pipe or a file.
void ConsoleMessageProc(const char* text, int kind, int line_end);
// One line of the program's own, written straight to standard output.
void WriteConsoleLine(const std::string& text);
// An error that ends the run: standard output is flushed first, then the text as one line on
// standard error.
void WriteErrorLine(const std::string& text);

}  // namespace flashet::cmd
