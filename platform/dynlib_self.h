#pragma once
// The file of the module this code is linked into: the program, or the shared library or
// plug-in that carries a copy of the platform layer. Each module links the layer statically,
// so the answer is always the caller's own module.
#include <string>

namespace flashet {

// The canonical path of the running module's file; empty when the loader cannot tell.
std::string OwnModuleFile();

}  // namespace flashet
