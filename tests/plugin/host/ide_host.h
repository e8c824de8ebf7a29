#pragma once
// The stand-in for the IDE: what it does around a plug-in, in the order the IDE does it.
// Construction registers the IDE's settings component (flashet-ide-settings.so) under
// HKEY_CLASSES_ROOT as the IDE's installer would; then the plug-in registers itself
// (DllRegisterServer), is created by class id through the registry, gets Init with the host
// object, is asked for its setup and runs commands; Close and the last Release end it.
#include <optional>
#include <string>

#include "platform/com/com_ref.h"
#include "platform/com/inproc_activator.h"
#include "platform/dynlib.h"
#include "plugin/gui_plugin_abi.h"
#include "tests/plugin/host/host_object.h"

namespace flashet::idehost {

struct ProjectDescription {
  std::optional<std::string> part_description;  // XML holding //ADMIN/PART_NAME
  std::optional<std::string> object_file;       // CODE_CREATION/ObjectFile
  std::optional<std::string> save_folder;       // CODE_CREATION/SaveFolder
};

// The part description the IDE keeps for a project whose part is `part`.
std::string PartDescriptionFor(const std::string& part);

class IdeHost {
 public:
  // Both paths absolute; throws DynamicLibraryError when either module cannot be loaded.
  IdeHost(std::string plugin_module, std::string settings_module);
  ~IdeHost();
  IdeHost(const IdeHost&) = delete;
  IdeHost& operator=(const IdeHost&) = delete;

  com::HRESULT RegisterPlugin();
  com::HRESULT UnregisterPlugin();
  void OpenProject(const ProjectDescription& project);

  // Creates the plug-in by class id (keeping its IGuiPlugin); the activation's result.
  com::HRESULT CreatePlugin();
  plugin::IGuiPlugin* plugin() const { return plugin_.As<plugin::IGuiPlugin>(); }
  // Init with the host object.
  com::HRESULT InitPlugin();
  // Drops the host's reference to the plug-in and unloads what can be unloaded.
  void ReleasePlugin();

  HostObject& host_object() const { return *host_object_; }
  // The host object's references besides the host's own.
  com::ULONG HostObjectReferencesHeldByOthers() const;
  // What the plug-in registered with the settings component ("" when nothing).
  std::string RegisteredPlugin() const;
  // The plug-in module's DllCanUnloadNow.
  com::HRESULT PluginCanUnloadNow() const;

 private:
  std::string plugin_path_;
  DynamicLibrary settings_module_;
  DynamicLibrary plugin_module_;
  com::InprocActivator activator_;
  com::ComRef plugin_;
  HostObject* host_object_;
  com::ComRef host_reference_;
};

}  // namespace flashet::idehost
