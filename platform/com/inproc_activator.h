#pragma once
// In-process activation by class id. The class key HKEY_CLASSES_ROOT\CLSID\{clsid} of the
// registry store names the server module in the default value of its "InprocServer32"
// subkey (an absolute path; anything else is refused, so no module is ever looked up by bare
// name or in the working folder). The module is loaded, asked for the class's factory and the
// factory for the object. Modules stay loaded while this activator lives; FreeUnused unloads
// those that never handed anything out or whose DllCanUnloadNow answers S_OK, and so does the
// destructor. A module that may still have objects out is kept loaded for the life of the
// process (its code must outlive them), never unloaded under them.
#include <map>
#include <memory>
#include <string>

#include "platform/com/com_abi.h"
#include "platform/com/com_ref.h"
#include "platform/dynlib.h"

namespace flashet::com {

class InprocActivator {
 public:
  InprocActivator() = default;
  ~InprocActivator();
  InprocActivator(const InprocActivator&) = delete;
  InprocActivator& operator=(const InprocActivator&) = delete;

  // REGDB_E_CLASSNOTREG when the class or its module path is not registered; the system code
  // as a result (126 -> 0x8007007E, 127 -> 0x8007007F) when the module cannot be loaded or
  // lacks DllGetClassObject; otherwise what the module's factory answers.
  HRESULT CreateInstance(const CLSID& clsid, const IID& iid, ComRef& object);

  // Unloads every module that says it can be unloaded. Number of modules still loaded.
  std::size_t FreeUnused();

 private:
  struct Module {
    std::unique_ptr<DynamicLibrary> library;
    bool handed_out = false;  // a factory or object came from it
  };
  HRESULT ModuleFor(const std::string& path, Module*& module);
  static bool CanUnload(const Module& module);

  std::map<std::string, Module> modules_;
};

// The module registered for `clsid` (InprocServer32), or empty when none is.
std::string RegisteredInprocServer(const CLSID& clsid);

}  // namespace flashet::com
