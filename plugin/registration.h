#pragma once
// The plug-in's registration under HKEY_CLASSES_ROOT of the registry store:
//   AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer.1   name, CLSID
//   AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer     name, CLSID, CurVer
//   CLSID\{AD69EB0A-...}  replaced whole: ProgID, VersionIndependentProgID, Programmable,
//                         InprocServer32 (the module, ThreadingModel Apartment), TypeLib
// and the interface description in place of a type library: TypeLib\{E8067160-...}\1.0
// (its file under "0\linux", FLAGS, HELPDIR) and Interface\{9B206088-...}.
// Unregistration removes each of these keys whole, and "TypeLib"/"Interface" when they are
// left empty; "CLSID" itself is never removed.
#include <string>

#include "platform/com/com_abi.h"

namespace flashet::plugin {

// Both paths absolute. SELFREG_E_TYPELIB, with nothing written, when the interface
// description file does not exist; SELFREG_E_CLASS when the registry cannot be written.
com::HRESULT RegisterServer(const std::string& module_path,
                            const std::string& interface_description_path);
// S_OK also when nothing was registered; SELFREG_E_CLASS when the registry cannot be written.
com::HRESULT UnregisterServer();

}  // namespace flashet::plugin
