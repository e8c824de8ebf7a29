#include "tests/support/stage.h"

namespace flashet::test {

std::string StageDir() { return FLASHET_BUILD_STAGE_DIR; }
std::string RealLibPath() { return StageDir() + "/lib/flashet/"; }
std::string SimLibPath() { return StageDir() + "/lib/flashet-sim/"; }
std::string StagedProgram(const std::string& program) { return StageDir() + "/bin/" + program; }
std::string SourceFile(const std::string& relative) {
  return std::string(FLASHET_SOURCE_DIR) + "/" + relative;
}

}  // namespace flashet::test
