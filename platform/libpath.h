#pragma once
// The install directory (LibPath) below which every program finds "hidport/hidport.so" and
// "AVR/devices.xml". Looked up afresh on each call, in this order:
//   1. the environment variable FLASHET_LIBPATH (portable use, tests, the virtual programmer);
//   2. the string value LibPath of HKEY_CURRENT_USER\Software\Tarvel\TarvelAVRProg2;
//   3. the install directory of the running code: ../lib/flashet/ next to the program's bin/,
//      or the folder of the shared library that contains this code (FlashetLib.so).
// Never the working folder: a library planted there must not run. An empty or relative
// setting is passed over. The result always ends with '/'.
// A damaged or unreadable user store counts as naming none (said once, see registry_fallback.h).
#include <string>

namespace flashet {

std::string ResolveLibPath();

}  // namespace flashet
