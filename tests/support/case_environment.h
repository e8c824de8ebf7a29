#pragma once
// Every test case runs in an environment of its own, whichever way it is started (one case per
// process under CTest, or a whole program at once): a fresh, empty registry folder
// (FLASHET_REGISTRY_DIR) and an empty sysfs root without USB devices (FLASHET_SYSFS_USB_ROOT),
// both in a folder named after the case and removed when it ends. Nothing a case does reaches
// the user's own settings, the machine's real USB devices, or a case running beside it. Code
// that runs outside any case (suite set-up, the program's start) gets one such pair for the
// whole program.
#include <string>

namespace flashet::test {

// Installs the listener that gives each case its folders; a test main calls it once, after
// GoogleTest has read its flags and before RUN_ALL_TESTS.
void GiveEveryCaseItsOwnEnvironment();

// The folders the running case (or, outside a case, the program) got.
std::string CaseRegistryDir();
std::string CaseSysfsRoot();

}  // namespace flashet::test
