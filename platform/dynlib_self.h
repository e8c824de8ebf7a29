#pragma once
// The file of the module this code is linked into: the program, or the shared library or
// plug-in that carries a copy of the platform layer. Each module links the layer statically,
// so the answer is always the caller's own module.
#include <string>

namespace flashet {

// The running module's file as the loader named it: a library in the folder the loader found it
// in, its $ORIGIN, even where the file is a symbolic link into another folder (the virtual
// programmer's install tree links the real tree's libraries, and must still find its own
// hidport/ and AVR/); the program by its resolved path. Always absolute; empty when the loader
// cannot tell.
std::string OwnModuleFile();

}  // namespace flashet
