#include "cmd/console.h"

#include <cstdio>
#include <cstring>

namespace flashet::cmd {

void ConsoleMessageProc(const char* text, int /*kind*/, int line_end) {
  std::fwrite(text, 1, std::strlen(text), stdout);
  if (line_end != 0) {
    std::fputc('\n', stdout);
  } else {
    std::fflush(stdout);
  }
}

void WriteConsoleLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void WriteErrorLine(const std::string& text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace flashet::cmd
