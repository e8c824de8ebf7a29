/*
 * Drives a plug-in through its life: the constructor loads both modules and registers the settings
 * component, then the plug-in is registered, created through the registry, initialised and
 * released. Registration must come before creation, because the activator finds the module by
 * class id. The project is passed directly to the settings module, outside the component
 * interface.
 */
#include "tests/plugin/host/ide_host.h"

#include "platform/registry.h"
#include "plugin/host_abi.h"
#include "tests/plugin/host/settings_module.h"

namespace flashet::idehost {

std::string PartDescriptionFor(const std::string& part) {
  return "<PART><ADMIN><PART_NAME>" + part + "</PART_NAME></ADMIN></PART>";
}

IdeHost::IdeHost(std::string plugin_module, std::string settings_module)
    : plugin_path_(std::move(plugin_module)),
      settings_module_(settings_module),
      plugin_module_(plugin_path_),
      host_object_(HostObject::Create()),
      host_reference_(com::ComRef::Adopt(host_object_)) {
  const std::string key = std::string("CLSID\\") + plugin::kSettingsClassId;
  RegistryKey::Create(RegistryRoot::kClassesRoot, key).WriteString("", "IDE settings component");
  const RegistryKey server =
      RegistryKey::Create(RegistryRoot::kClassesRoot, key + "\\InprocServer32");
  server.WriteString("", settings_module);
  server.WriteString("ThreadingModel", "Apartment");
}

// Lets the plug-in go while the host object it may still reference is alive; the host's own
// reference is dropped afterwards with the members.
IdeHost::~IdeHost() { ReleasePlugin(); }

com::HRESULT IdeHost::RegisterPlugin() {
  return plugin_module_.ResolveAs<com::DllRegisterServerFunction>("DllRegisterServer")();
}

com::HRESULT IdeHost::UnregisterPlugin() {
  return plugin_module_.ResolveAs<com::DllUnregisterServerFunction>("DllUnregisterServer")();
}

void IdeHost::OpenProject(const ProjectDescription& project) {
  // An absent item is passed as null and an empty one as a non-null pointer with length 0, so the
  // module can tell them apart.
  auto text = [](const std::optional<std::string>& item) {
    return item ? item->data() : nullptr;
  };
  auto length = [](const std::optional<std::string>& item) { return item ? item->size() : 0; };
  settings_module_.ResolveAs<FlashetIdeOpenProjectFunction>("FlashetIdeOpenProject")(
      text(project.part_description), length(project.part_description),
      text(project.object_file), length(project.object_file), text(project.save_folder),
      length(project.save_folder));
}

com::HRESULT IdeHost::CreatePlugin() {
  return activator_.CreateInstance(com::ParseGuid(plugin::kClassId),
                                   com::ParseGuid(plugin::kInterfaceId), plugin_);
}

// Needs a successful CreatePlugin first, as plugin() has no object to call before that.
com::HRESULT IdeHost::InitPlugin() { return plugin()->Init(host_object_->AsDispatch()); }

void IdeHost::ReleasePlugin() {
  // The reference goes first, since a module with a live object is still in use and would not be
  // unloaded.
  plugin_.Reset();
  activator_.FreeUnused();
}

com::ULONG IdeHost::HostObjectReferencesHeldByOthers() const {
  // The one subtracted is host_reference_, held for as long as this host lives.
  return host_object_->references() - 1;
}

std::string IdeHost::RegisteredPlugin() const {
  return settings_module_.ResolveAs<FlashetIdeRegisteredPluginFunction>(
      "FlashetIdeRegisteredPlugin")();
}

com::HRESULT IdeHost::PluginCanUnloadNow() const {
  return plugin_module_.ResolveAs<com::DllCanUnloadNowFunction>("DllCanUnloadNow")();
}

}  // namespace flashet::idehost
