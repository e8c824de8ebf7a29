// The four exports of the in-process server and its class factory.
#include <filesystem>
#include <string>

#include "platform/com/result_guard.h"
#include "platform/dynlib_self.h"
#include "plugin/gui_plugin.h"
#include "plugin/registration.h"
#include "plugin/server_lifetime.h"

// C linkage keeps the exported names unmangled, and default visibility keeps them in the module's
// symbol table even in a build that hides symbols.
#define FLASHET_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace flashet::plugin {
namespace {

// One factory per process; a reference to it holds the module like a server lock.
class ClassFactory final : public com::IClassFactory {
 public:
  // Compares fixed identifiers only: nothing here can throw.
  HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
      *object = static_cast<com::IClassFactory*>(this);
      // The caller receives a reference of its own and must give it back through Release, or the
      // module stays locked.
      AddRef();
      return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  // The factory is a static object that no Release destroys. References are therefore counted as
  // module locks, and the figures returned here and by Release are fixed, not real counts.
  com::ULONG AddRef() override {
    ServerLifetime::Instance().AddLock();
    return 2;
  }
  com::ULONG Release() override {
    ServerLifetime::Instance().RemoveLock();
    return 1;
  }
  HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    // Aggregation is refused before any object is made; the result pointer is already null by
    // then.
    if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
    return com::GuardedResult("CreateInstance", [&] {
      GuiPlugin* plugin = GuiPlugin::Create();
      const HRESULT outcome = plugin->QueryInterface(iid, object);
      // Drops the reference held here whatever the query said. After a success the caller's
      // reference keeps the object; after a failure no one else would release it.
      plugin->Release();
      return outcome;
    });
  }
  HRESULT LockServer(std::int32_t lock) override {
    if (lock != 0) {
      ServerLifetime::Instance().AddLock();
    } else {
      // Each unlock must match an earlier lock: the count is shared with the factory's references,
      // and an extra unlock would upset CanUnload.
      ServerLifetime::Instance().RemoveLock();
    }
    return com::S_OK;
  }
};

ClassFactory& Factory() {
  static ClassFactory factory;
  return factory;
}

}  // namespace

// One instance for the module, so objects, factory references and server locks all reach the same
// counters.
ServerLifetime& ServerLifetime::Instance() {
  static ServerLifetime lifetime;
  return lifetime;
}

}  // namespace flashet::plugin

using flashet::plugin::Factory;
namespace com = flashet::com;

FLASHET_PLUGIN_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid,
                                                     const com::IID& iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  return com::GuardedResult("DllGetClassObject", [&] {
    if (!(clsid == com::ParseGuid(flashet::plugin::kClassId))) {
      return com::CLASS_E_CLASSNOTAVAILABLE;
    }
    // On success this also adds a lock, so DllCanUnloadNow answers S_FALSE while the client holds
    // the factory.
    return Factory().QueryInterface(iid, object);
  });
}

FLASHET_PLUGIN_EXPORT com::HRESULT DllCanUnloadNow() {
  return flashet::plugin::ServerLifetime::Instance().CanUnload() ? com::S_OK : com::S_FALSE;
}

FLASHET_PLUGIN_EXPORT com::HRESULT DllRegisterServer() {
  return com::GuardedResult("DllRegisterServer", [] {
    const std::string module = flashet::OwnModuleFile();
    if (module.empty()) return com::SELFREG_E_CLASS;
    // The interface description is expected beside the module, named kModuleName plus ".idl";
    // RegisterServer checks that it exists.
    const std::filesystem::path description =
        std::filesystem::path(module).parent_path() /
        (std::string(flashet::plugin::kModuleName) + ".idl");
    return flashet::plugin::RegisterServer(module, description.string());
  });
}

FLASHET_PLUGIN_EXPORT com::HRESULT DllUnregisterServer() {
  return com::GuardedResult("DllUnregisterServer", [] { return flashet::plugin::UnregisterServer(); });
}
