#pragma once
// Where this account keeps its files. The home folder is HOME when it is absolute, else the
// user database's entry; an XDG base folder counts only when absolute, since a relative one
// would move with the working folder. Both throw Error when no home folder can be found.
#include <string>

namespace flashet {

// The program's own settings key under HKEY_CURRENT_USER, shared by the window, the library
// and FlashetCmd.
inline constexpr const char* kWindowSettingsKey = "Software\\Tarvel\\TarvelAVRProg2";

std::string HomeFolder();

// `$variable` when it names an absolute folder, else HomeFolder() + "/" + under_home
// (UserFolder("XDG_STATE_HOME", ".local/state")).
std::string UserFolder(const char* variable, const char* under_home);

}  // namespace flashet
