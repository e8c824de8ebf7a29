#pragma once
// Where the staged install tree of this build lies, for tests that run the real programs and
// load the real (or the virtual) transport exactly as an installed Flashet does.
#include <string>

namespace flashet::test {

// This build's build/stage: the tests always try the programs built beside them.
std::string StageDir();
// The install directory with the real transport: <stage>/lib/flashet/ (ends with '/').
std::string RealLibPath();
// The install directory whose hidport.so is the virtual programmer: <stage>/lib/flashet-sim/.
std::string SimLibPath();
// <stage>/bin/<program>.
std::string StagedProgram(const std::string& program);
// A file of the source tree, by its path relative to the top folder.
std::string SourceFile(const std::string& relative);

}  // namespace flashet::test
