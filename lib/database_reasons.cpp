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
  if (!ProcessDeviceDatabase().IsLoaded()) {
    Message("The device database is not loaded; call MCS_OpenMCLibrary first!", kMessageError);
    return false;
  }
  // Searched even when empty: a failed search leaves no device current, as the header promises.
  const std::string wanted = name == nullptr ? std::string() : std::string(name);
  if (FindDeviceByName(wanted)) return true;
  Message(wanted.empty() ? std::string("No device name given!")
                         : "Device " + wanted + " is not known!",
          kMessageError);
  return false;
}

}  // namespace flashet::lib
