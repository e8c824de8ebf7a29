// Any command line: FlashetCmd ends with one of its exit codes, never a crash. The install
// directory holds the shipped device database but no transport, so every run stops at its first
// touch of the programmer ("hidport library error! 126") and no file is ever read or written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cmd/run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/flashet-fuzz-libpath-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  std::filesystem::create_directory(std::string(folder) + "/AVR");
  std::filesystem::create_symlink(FLASHET_DEVICES_XML, std::string(folder) + "/AVR/devices.xml");
  setenv("FLASHET_LIBPATH", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Words are separated by NUL bytes, as the kernel hands them to a program.
  std::vector<std::string> words{"FlashetCmd"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& each : words) argv.push_back(each.c_str());
  const int code = flashet::cmd::RunFlashetCmd(static_cast<int>(argv.size()), argv.data());
  if (code < 0 || code > 2) std::abort();
  return 0;
}
