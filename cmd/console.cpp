/*
 * Routes the program's text to standard output or standard error according to one quiet flag. A
 * second flag remembers whether standard output was left in the middle of a line, so that a signal
 * handler can start on a fresh one. In quiet mode only WriteOutputLine still writes to standard
 * output.
 */
#include "cmd/console.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace flashet::cmd {
namespace {

// Lock-free, so a signal handler may read them.
std::atomic<bool> quiet_console{false};
std::atomic<bool> line_open{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void WriteLine(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  if (stream == stdout) line_open = false;
}

// Uses write directly because stdio calls are not safe in a signal handler. A short write
// continues with the remaining bytes.
void WriteRaw(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, text, length);
    if (written <= 0) return;  // a terminal that went away: the line is lost, the run is not
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace

void SetConsoleQuiet(bool quiet) { quiet_console = quiet; }
bool ConsoleQuiet() { return quiet_console; }

void ConsoleMessageProc(const char* text, int kind, int line_end) {
  std::FILE* stream = stdout;
  if (quiet_console) {
    if (kind != 1) return;
    stream = stderr;
  }
  std::fwrite(text, 1, std::strlen(text), stream);
  if (line_end != 0) {
    std::fputc('\n', stream);
    if (stream == stdout) line_open = false;
  } else {
    // Pushes the partial line out of the stdio buffer; otherwise the handler's direct write could
    // appear ahead of it.
    std::fflush(stream);
    if (stream == stdout) line_open = true;
  }
}

void WriteConsoleLine(const std::string& text) {
  if (!quiet_console) WriteLine(stdout, text);
}

void WriteOutputLine(const std::string& text) { WriteLine(stdout, text); }

void WriteConsoleError(const std::string& text) {
  if (!quiet_console) {
    WriteLine(stdout, text);
    return;
  }
  WriteErrorLine(text);
}

void WriteErrorLine(const std::string& text) {
  // Flushing standard output first keeps earlier text ahead of the error when both streams share a
  // terminal.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void WriteLineFromSignalHandler(const char* text) {
  if (quiet_console) return;
  if (line_open.exchange(false)) WriteRaw("\n", 1);
  WriteRaw(text, std::strlen(text));
  WriteRaw("\n", 1);
}

}  // namespace flashet::cmd
