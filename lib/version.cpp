// The version a host finds at run time, which may differ from the header it was built with.
#include "lib/exported_api.h"

extern "C" const char* FlashetLibVersion(void) { return FLASHET_LIB_VERSION; }
