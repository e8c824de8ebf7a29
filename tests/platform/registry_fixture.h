#pragma once
// A registry of its own for each test: both hives live in a fresh folder that
// FLASHET_REGISTRY_DIR names for the test's lifetime, whatever runs beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : RegistryTest(nullptr) {}
  // Places the folder below `temporary_root` when that folder exists.
  explicit RegistryTest(const char* temporary_root)
      : temporary_root_("TMPDIR", TemporaryRoot(temporary_root)) {}

  std::string UserHive() const { return folder_.file("user.reg"); }
  std::string MachineHive() const { return folder_.file("machine.reg"); }

  static std::string FileText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
  }
  static void PutFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  static std::optional<std::string> TemporaryRoot(const char* wanted) {
    if (wanted != nullptr && std::filesystem::is_directory(wanted)) return wanted;
    if (const char* current = std::getenv("TMPDIR")) return current;
    return std::nullopt;
  }

  ScopedEnv temporary_root_;

 protected:
  TempDir folder_;

 private:
  ScopedEnv registry_dir_{"FLASHET_REGISTRY_DIR", folder_.path().string()};
};

}  // namespace flashet::test
