#include "tests/support/case_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

constexpr const char* kRegistryVariable = "FLASHET_REGISTRY_DIR";
constexpr const char* kSysfsVariable = "FLASHET_SYSFS_USB_ROOT";

// One folder holding an empty registry folder and an empty sysfs root, named in the
// environment for as long as it lives.
class OwnFolders {
 public:
  explicit OwnFolders(const std::string& label)
      : folder_(label),
        registry_(kRegistryVariable, Made(folder_.file("registry"))),
        sysfs_(kSysfsVariable, Made(folder_.file("sysfs"))) {}

 private:
  static std::string Made(const std::string& path) {
    std::filesystem::create_directory(path);
    return path;
  }

  TempDir folder_;
  ScopedEnv registry_;
  ScopedEnv sysfs_;
};

class CaseEnvironment : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override { program_.emplace("program"); }
  void OnTestStart(const ::testing::TestInfo& info) override {
    test_case_.emplace(std::string("case-") + info.test_suite_name() + "." + info.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { test_case_.reset(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { program_.reset(); }

 private:
  // Declared first, destroyed last: a case's settings are put back over the program's.
  std::optional<OwnFolders> program_;
  std::optional<OwnFolders> test_case_;
};

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::logic_error(std::string(name) + " is not set: no test main "
                                               "gave this case its own environment");
  return value;
}

}  // namespace

void GiveEveryCaseItsOwnEnvironment() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseEnvironment);
}

std::string CaseRegistryDir() { return Variable(kRegistryVariable); }
std::string CaseSysfsRoot() { return Variable(kSysfsVariable); }

}  // namespace flashet::test
