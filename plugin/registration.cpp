/*
 * Writes and removes the registry keys by which COM clients find the plug-in's class, type library
 * and interface. The small key functions build each path in one place, so RegisterServer and
 * UnregisterServer work on the same keys. Registration checks the description file first, then
 * writes the class keys, then the type library and interface keys. Registry errors are caught at
 * these two entry points, printed and turned into a result code.
 */
#include "plugin/registration.h"

#include <cstdio>
#include <filesystem>

#include "platform/error.h"
#include "platform/registry.h"
#include "plugin/gui_plugin_abi.h"

namespace flashet::plugin {
namespace {

constexpr RegistryRoot kRoot = RegistryRoot::kClassesRoot;
constexpr char kClassDescription[] = "Tarvel_AVR_programmer Class";
constexpr char kTypeLibraryDescription[] = "AvrPluginTarvel_AVR_programmer 1.0 Type Library";
constexpr char kTypeLibraryVersion[] = "1.0";
// The standard marshaller of automation-compatible interfaces.
constexpr char kAutomationProxy[] = "{00020424-0000-0000-C000-000000000046}";

// The ".1" is the version; ProgId is the same name without it, and its CurVer value points back to
// this one.
std::string VersionedProgId() {
  return std::string(kModuleName) + "." + kClassName + ".1";
}
std::string ProgId() { return std::string(kModuleName) + "." + kClassName; }
std::string ClassKey() { return std::string("CLSID\\") + kClassId; }
std::string TypeLibraryKey() { return std::string("TypeLib\\") + kTypeLibraryId; }
std::string InterfaceKey() { return std::string("Interface\\") + kInterfaceId; }

// Serves keys that need one value. Where a named value is needed too, as ThreadingModel is, the
// caller creates the key itself and writes both.
void SetDefault(const std::string& path, const std::string& value) {
  RegistryKey::Create(kRoot, path).WriteString("", value);
}

// "TypeLib" and "Interface" are shared with other components, so one remaining subkey or value is
// enough to keep them.
void RemoveWhenEmpty(const std::string& path) {
  const std::optional<RegistryKey> key = RegistryKey::Open(kRoot, path);
  if (key && key->SubkeyNames().empty() && key->ValueNames().empty()) {
    DeleteRegistryKeyTree(kRoot, path);
  }
}

void WriteClassKeys(const std::string& module_path) {
  SetDefault(VersionedProgId(), kClassDescription);
  SetDefault(VersionedProgId() + "\\CLSID", kClassId);
  SetDefault(ProgId(), kClassDescription);
  SetDefault(ProgId() + "\\CLSID", kClassId);
  SetDefault(ProgId() + "\\CurVer", VersionedProgId());

  // A stale class key from an earlier install must not leave its subkeys behind.
  DeleteRegistryKeyTree(kRoot, ClassKey());
  SetDefault(ClassKey(), kClassName);
  SetDefault(ClassKey() + "\\ProgID", VersionedProgId());
  SetDefault(ClassKey() + "\\VersionIndependentProgID", kModuleName);
  RegistryKey::Create(kRoot, ClassKey() + "\\Programmable");
  // InprocServer32 holds the module's path for the COM loader; "Apartment" declares that objects
  // are to be used in the single-threaded apartment that created them.
  const RegistryKey server = RegistryKey::Create(kRoot, ClassKey() + "\\InprocServer32");
  server.WriteString("", module_path);
  server.WriteString("ThreadingModel", "Apartment");
  SetDefault(ClassKey() + "\\TypeLib", kTypeLibraryId);
}

void WriteTypeLibraryKeys(const std::string& interface_description_path) {
  const std::string version = TypeLibraryKey() + "\\" + kTypeLibraryVersion;
  // Removed whole before writing, so no other version or stale path stays under this identifier.
  DeleteRegistryKeyTree(kRoot, TypeLibraryKey());
  SetDefault(version, kTypeLibraryDescription);
  SetDefault(version + "\\0\\linux", interface_description_path);
  SetDefault(version + "\\FLAGS", "0");
  SetDefault(version + "\\HELPDIR",
             std::filesystem::path(interface_description_path).parent_path().string());

  DeleteRegistryKeyTree(kRoot, InterfaceKey());
  SetDefault(InterfaceKey(), "IGuiPlugin");
  // Names the marshaller that works from the type library, which is why the TypeLib subkey below
  // carries both identifier and version.
  SetDefault(InterfaceKey() + "\\ProxyStubClsid32", kAutomationProxy);
  const RegistryKey type_library = RegistryKey::Create(kRoot, InterfaceKey() + "\\TypeLib");
  type_library.WriteString("", kTypeLibraryId);
  type_library.WriteString("Version", kTypeLibraryVersion);
}

}  // namespace

com::HRESULT RegisterServer(const std::string& module_path,
                            const std::string& interface_description_path) {
  std::error_code error;
  // Comes before any registry write, so a missing description leaves an existing registration
  // untouched.
  if (!std::filesystem::is_regular_file(interface_description_path, error)) {
    return com::SELFREG_E_TYPELIB;
  }
  try {
    WriteClassKeys(module_path);
    WriteTypeLibraryKeys(interface_description_path);
  } catch (const Error& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

com::HRESULT UnregisterServer() {
  try {
    DeleteRegistryKeyTree(kRoot, VersionedProgId());
    DeleteRegistryKeyTree(kRoot, ProgId());
    DeleteRegistryKeyTree(kRoot, ClassKey());
    DeleteRegistryKeyTree(kRoot, TypeLibraryKey());
    DeleteRegistryKeyTree(kRoot, InterfaceKey());
    // Must follow the deletions above: while the plug-in's own subkey is there, the parent is not
    // empty.
    RemoveWhenEmpty("TypeLib");
    RemoveWhenEmpty("Interface");
  } catch (const Error& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

}  // namespace flashet::plugin
