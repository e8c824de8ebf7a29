#include "platform/com/inproc_activator.h"

#include <iterator>
#include <optional>
#include <vector>

#include "platform/registry.h"

namespace flashet::com {

std::string RegisteredInprocServer(const CLSID& clsid) {
  const std::optional<RegistryKey> key = RegistryKey::Open(
      RegistryRoot::kClassesRoot, "CLSID\\" + FormatGuid(clsid) + "\\InprocServer32");
  if (!key) return {};
  std::optional<std::string> path = key->ReadString("");
  return path.value_or(std::string());
}

namespace {

// Modules that may have objects out when their activator goes: mapped until the process ends.
std::vector<std::unique_ptr<DynamicLibrary>>& ModulesKeptForTheProcess() {
  static std::vector<std::unique_ptr<DynamicLibrary>> kept;
  return kept;
}

}  // namespace

InprocActivator::~InprocActivator() {
  FreeUnused();
  for (auto& entry : modules_) {
    ModulesKeptForTheProcess().push_back(std::move(entry.second.library));
  }
}

HRESULT InprocActivator::ModuleFor(const std::string& path, Module*& module) {
  auto found = modules_.find(path);
  if (found == modules_.end()) {
    try {
      found = modules_.emplace(path, Module{std::make_unique<DynamicLibrary>(path), false}).first;
    } catch (const DynamicLibraryError& error) {
      return ResultFromSystemError(static_cast<std::uint32_t>(error.code()));
    }
  }
  module = &found->second;
  return S_OK;
}

bool InprocActivator::CanUnload(const Module& module) {
  if (!module.handed_out) return true;
  try {
    return module.library->ResolveAs<DllCanUnloadNowFunction>("DllCanUnloadNow")() == S_OK;
  } catch (const DynamicLibraryError&) {
    return false;  // a module that cannot say is never unloaded
  }
}

HRESULT InprocActivator::CreateInstance(const CLSID& clsid, const IID& iid, ComRef& object) {
  const std::string path = RegisteredInprocServer(clsid);
  if (path.empty() || path.front() != '/') return REGDB_E_CLASSNOTREG;
  Module* module = nullptr;
  if (const HRESULT loaded = ModuleFor(path, module); Failed(loaded)) return loaded;
  DllGetClassObjectFunction get_class_object = nullptr;
  try {
    get_class_object = module->library->ResolveAs<DllGetClassObjectFunction>("DllGetClassObject");
  } catch (const DynamicLibraryError& error) {
    return ResultFromSystemError(static_cast<std::uint32_t>(error.code()));
  }
  ComRef factory;
  module->handed_out = true;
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
    entry = CanUnload(entry->second) ? modules_.erase(entry) : std::next(entry);
  }
  return modules_.size();
}

}  // namespace flashet::com
