#include "tests/support/stage.h"

#include <cstdlib>

namespace flashet::test {

std::string StageDir() {
  const char* from_environment = std::getenv("FLASHET_STAGE_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return FLASHET_BUILD_STAGE_DIR;
}

std::string RealLibPath() { return StageDir() + "/lib/flashet/"; }
std::string SimLibPath() { return StageDir() + "/lib/flashet-sim/"; }
std::string StagedProgram(const std::string& program) { return StageDir() + "/bin/" + program; }
std::string SourceFile(const std::string& relative) {
  return std::string(FLASHET_SOURCE_DIR) + "/" + relative;
}

}  // namespace flashet::test
