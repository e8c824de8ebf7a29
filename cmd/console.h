#pragma once
// FlashetCmd's console: every message, the core's and its own, goes to standard output, unless
// the run is quiet (--quiet): then success and progress say nothing and only error lines are
// written, to standard error, so `FlashetCmd -q ... >/dev/null` still shows why a run failed.
//
// The console is process-wide by nature (one standard output, one MessageProc whose cdecl form
// carries no context), so its mode and whether it left a line open live here, once.
#include <string>

namespace flashet::cmd {

// Set once, before the first line is written.
void SetConsoleQuiet(bool quiet);
bool ConsoleQuiet();

// The console MessageProc: writes the text alone (the kind is not shown); ends the line when
// line_end is set, otherwise leaves it open and flushes, so a progress dot shows at once even
// when standard output is a pipe or a file. Quiet: only kind 1 (error), on standard error.
void ConsoleMessageProc(const char* text, int kind, int line_end);
// One line of the program's own about the run's progress; nothing when quiet.
void WriteConsoleLine(const std::string& text);
// One line the user asked for (a version, a configuration read back): written when quiet too.
void WriteOutputLine(const std::string& text);
// One line telling why the run or a chip failed: standard output as the core's errors go, or
// standard error when quiet.
void WriteConsoleError(const std::string& text);
// An error that ends the run: standard output is flushed first, then the text as one line on
// standard error.
void WriteErrorLine(const std::string& text);

// Async-signal-safe: `text` as one line of its own on standard output (a line left open by
// progress dots is ended first), nothing when quiet. For what a signal handler must say at once.
void WriteLineFromSignalHandler(const char* text);

}  // namespace flashet::cmd
