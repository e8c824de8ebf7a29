#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace flashet::test {
namespace {

// Long enough to tell cases apart, short enough for any file system's name limit.
constexpr size_t kLabelLength = 120;

std::string FileNameLabel(const std::string& label) {
  std::string name = label.substr(0, kLabelLength);
  for (char& c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    if (!kept) c = '_';
  }
  return name;
}

}  // namespace

TempDir::TempDir() : TempDir("test") {}

TempDir::TempDir(const std::string& label) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("flashet-" + FileNameLabel(label) + "-XXXXXX"))
          .string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace flashet::test
