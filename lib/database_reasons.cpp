#include "lib/database_reasons.h"

#include "core/device_database.h"
#include "core/message.h"
#include "core/xml_tree.h"
#include "platform/libpath.h"

namespace flashet::lib {

bool OpenDatabaseSayingWhy() {
  if (OpenMCLibrary()) return true;
  // Only the failure reads the file a second time, to learn what is wrong with it.
  std::string reason;
  const std::string path = ResolveLibPath() + "AVR/devices.xml";
  if (XmlDocument::TryLoadFile(path, &reason)) reason = path + ": it could not be loaded";
  Message("Device database not loaded: " + reason + ".", kMessageError);
  return false;
}

bool FindDeviceByNameSayingWhy(const char* name) {
  if (name == nullptr || *name == '\0') {
    Message("No device name given!", kMessageError);
    return false;
  }
  if (!ProcessDeviceDatabase().IsLoaded()) {
    Message("The device database is not loaded; call MCS_OpenMCLibrary first!", kMessageError);
    return false;
  }
  if (FindDeviceByName(name)) return true;
  Message("Device " + std::string(name) + " is not known!", kMessageError);
  return false;
}

}  // namespace flashet::lib
