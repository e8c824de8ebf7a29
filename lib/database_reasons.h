#pragma once
// The device database exports say why they fail, kind 1, through the message routine: the core
// keeps quiet there, as its windows show their own text for a missing database and a name
// search of theirs never misses.
#include <string>

namespace flashet::lib {

// OpenMCLibrary; on failure reports "Device database not loaded: <path>: <reason>."
bool OpenDatabaseSayingWhy();

// FindDeviceByName (NULL searches the empty name); on failure reports "The device database is
// not loaded; call MCS_OpenMCLibrary first!", "No device name given!" (NULL or empty) or
// "Device <name> is not known!".
bool FindDeviceByNameSayingWhy(const char* name);

}  // namespace flashet::lib
