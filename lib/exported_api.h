#pragma once
// FlashetLib.h as the library itself includes it: every declaration in it is made visible, so
// the definitions become the library's exports (the version script keeps everything else in).
#pragma GCC visibility push(default)
#include "lib/FlashetLib.h"
#pragma GCC visibility pop
