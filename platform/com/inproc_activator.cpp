#include "platform/com/inproc_activator.h"

#include <optional>

#include "platform/registry.h"

namespace flashet::com {

std::string RegisteredInprocServer(const CLSID& clsid) {
  const std::optional<RegistryKey> key = RegistryKey::Open(
      RegistryRoot::kClassesRoot, "CLSID\\" + FormatGuid(clsid) + "\\InprocServer32");
  if (!key) return {};
  std::optional<std::string> path = key->ReadString("");
  return path.value_or(std::string());
}

InprocActivator::~InprocActivator() {
  FreeUnused();
  // Modules with objects still out stay mapped for the life of the process.
  for (auto& entry : modules_) entry.second.release();
}

HRESULT InprocActivator::ModuleFor(const std::string& path, DynamicLibrary*& module) {
  auto found = modules_.find(path);
  if (found == modules_.end()) {
    try {
      found = modules_.emplace(path, std::make_unique<DynamicLibrary>(path)).first;
    } catch (const DynamicLibraryError& error) {
      return ResultFromSystemError(static_cast<std::uint32_t>(error.code()));
    }
  }
  module = found->second.get();
  return S_OK;
}

HRESULT InprocActivator::CreateInstance(const CLSID& clsid, const IID& iid, ComRef& object) {
  const std::string path = RegisteredInprocServer(clsid);
  if (path.empty() || path.front() != '/') return REGDB_E_CLASSNOTREG;
  DynamicLibrary* module = nullptr;
  if (const HRESULT loaded = ModuleFor(path, module); Failed(loaded)) return loaded;
  DllGetClassObjectFunction get_class_object = nullptr;
  try {
    get_class_object = module->ResolveAs<DllGetClassObjectFunction>("DllGetClassObject");
  } catch (const DynamicLibraryError& error) {
    return ResultFromSystemError(static_cast<std::uint32_t>(error.code()));
  }
  ComRef factory;
  const HRESULT got_factory = get_class_object(clsid, IID_IClassFactory, factory.Receive());
  if (Failed(got_factory)) return got_factory;
  if (!factory) return E_UNEXPECTED;
  void* made = nullptr;
  const HRESULT created = factory.As<IClassFactory>()->CreateInstance(nullptr, iid, &made);
  if (Succeeded(created)) object = ComRef::Adopt(made);
  return created;
}

std::size_t InprocActivator::FreeUnused() {
  for (auto entry = modules_.begin(); entry != modules_.end();) {
    DllCanUnloadNowFunction can_unload = nullptr;
    try {
      can_unload = entry->second->ResolveAs<DllCanUnloadNowFunction>("DllCanUnloadNow");
    } catch (const DynamicLibraryError&) {
      // A module that cannot say is never unloaded.
      ++entry;
      continue;
    }
    if (can_unload() == S_OK) {
      entry = modules_.erase(entry);
    } else {
      ++entry;
    }
  }
  return modules_.size();
}

}  // namespace flashet::com
