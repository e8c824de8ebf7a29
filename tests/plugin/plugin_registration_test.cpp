// Registration writes the class, its names and the interface description under
// HKEY_CLASSES_ROOT, and unregistration takes exactly those away again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/plugin/plugin_fixture.h"

namespace flashet::test {
namespace {

using Snapshot = std::map<std::string, std::string>;  // "key|value name" -> value

// Walks the tree depth first and adds an entry for each key as well as for its values. A key
// without values still leaves its "(key)" entry, as in "CLSID|(key)", so an empty key left behind
// makes two snapshots differ. A path that cannot be opened adds nothing.
void Collect(const std::string& path, Snapshot& snapshot) {
  const std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::kClassesRoot, path);
  if (!key) return;
  snapshot[path + "|(key)"] = "";
  for (const std::string& name : key->ValueNames()) {
    // Text is tried first, then an integer, which is written with a "dword:" prefix. The number 5
    // and the text "5" thus stay different.
    if (std::optional<std::string> text = key->ReadString(name)) {
      snapshot[path + "|" + name] = *text;
    } else if (std::optional<std::int32_t> number = key->ReadInteger(name)) {
      snapshot[path + "|" + name] = "dword:" + std::to_string(*number);
    }
  }
  for (const std::string& subkey : key->SubkeyNames()) {
    // The root's path is empty, so its subkeys are joined without a backslash; otherwise their
    // paths would start with one.
    Collect(path.empty() ? subkey : path + "\\" + subkey, snapshot);
  }
}

Snapshot ClassesRoot() {
  Snapshot snapshot;
  Collect("", snapshot);
  return snapshot;
}

// A missing key and a missing value both give nullopt, so a comparison with the expected text
// fails cleanly in either case.
std::optional<std::string> Value(const std::string& path, const std::string& name = "") {
  const std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::kClassesRoot, path);
  return key ? key->ReadString(name) : std::nullopt;
}

constexpr char kClassKey[] = "CLSID\\{AD69EB0A-D606-4A3E-888A-2C765984CB3C}";

TEST_F(PluginTest, RegistrationWritesTheClassItsNamesAndTheInterfaceDescription) {
  ASSERT_EQ(host().RegisterPlugin(), com::S_OK);
  // The registered path is expected with symbolic links resolved, so the staged path has to be put
  // in the same form before comparing.
  const std::string module = std::filesystem::canonical(StagedPlugin()).string();
  const std::string description =
      (std::filesystem::path(module).parent_path() / "AvrPluginTarvel_AVR_programmer.idl").string();

  const std::vector<std::tuple<std::string, std::string, std::string>> expected{
      {"AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer.1", "", "Tarvel_AVR_programmer Class"},
      {"AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer.1\\CLSID", "",
       "{AD69EB0A-D606-4A3E-888A-2C765984CB3C}"},
      {"AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer", "", "Tarvel_AVR_programmer Class"},
      {"AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer\\CLSID", "",
       "{AD69EB0A-D606-4A3E-888A-2C765984CB3C}"},
      {"AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer\\CurVer", "",
       "AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer.1"},
      {kClassKey, "", "Tarvel_AVR_programmer"},
      {std::string(kClassKey) + "\\ProgID", "", "AvrPluginTarvel_AVR_programmer.Tarvel_AVR_programmer.1"},
      {std::string(kClassKey) + "\\VersionIndependentProgID", "", "AvrPluginTarvel_AVR_programmer"},
      {std::string(kClassKey) + "\\InprocServer32", "", module},
      {std::string(kClassKey) + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {std::string(kClassKey) + "\\TypeLib", "", "{E8067160-B31D-46AA-9D4B-CEB8931F14EF}"},
      {"TypeLib\\{E8067160-B31D-46AA-9D4B-CEB8931F14EF}\\1.0", "",
       "AvrPluginTarvel_AVR_programmer 1.0 Type Library"},
      {"TypeLib\\{E8067160-B31D-46AA-9D4B-CEB8931F14EF}\\1.0\\0\\linux", "", description},
      {"Interface\\{9B206088-BF25-4EC4-A5AD-3EDAAE26849E}", "", "IGuiPlugin"},
      {"Interface\\{9B206088-BF25-4EC4-A5AD-3EDAAE26849E}\\TypeLib", "",
       "{E8067160-B31D-46AA-9D4B-CEB8931F14EF}"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports each wrong entry with its path and
  // name.
  for (const auto& [path, name, value] : expected) {
    EXPECT_EQ(Value(path, name), value) << path << " " << name;
  }
  // Only the key's existence is checked here, not a value in it.
  EXPECT_TRUE(RegistryKey::Open(RegistryRoot::kClassesRoot, std::string(kClassKey) + "\\Programmable"));
  EXPECT_TRUE(std::filesystem::is_regular_file(description));
}

TEST_F(PluginTest, UnregistrationRemovesExactlyWhatRegistrationAdded) {
  host();  // the IDE's own settings class is registered under CLSID already
  // An entry of someone else's under TypeLib. Unregistration must take its own library out and
  // leave the shared parent key and this neighbour in place.
  RegistryKey::Create(RegistryRoot::kClassesRoot, "TypeLib\\{00000000-1111-2222-3333-444444444444}")
      .WriteString("", "another library");
  const Snapshot before = ClassesRoot();

  ASSERT_EQ(host().RegisterPlugin(), com::S_OK);
  // Without this check, a registration that wrote nothing would let the final comparison pass.
  ASSERT_NE(ClassesRoot(), before);
  ASSERT_EQ(host().UnregisterPlugin(), com::S_OK);

  EXPECT_EQ(ClassesRoot(), before);
}

TEST_F(PluginTest, TheClassKeyIsReplacedWholeAndClsidIsNeverRemoved) {
  // A leftover under the class's own key. Registration must clear it, not merely write its values
  // beside it.
  RegistryKey::Create(RegistryRoot::kClassesRoot, std::string(kClassKey) + "\\LocalServer32")
      .WriteString("", "/old/server");
  // Calls the module's exports directly and never asks for host(), so the host's settings class is
  // not in the registry. That is why the last check can name the whole remaining tree.
  DynamicLibrary module(StagedPlugin());
  ASSERT_EQ(module.ResolveAs<com::DllRegisterServerFunction>("DllRegisterServer")(), com::S_OK);
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kClassesRoot, std::string(kClassKey) + "\\LocalServer32"));

  ASSERT_EQ(module.ResolveAs<com::DllUnregisterServerFunction>("DllUnregisterServer")(), com::S_OK);
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kClassesRoot, kClassKey));
  EXPECT_TRUE(RegistryKey::Open(RegistryRoot::kClassesRoot, "CLSID"));
  // What remains is the root, whose path is empty, and a bare CLSID key. CLSID is shared by other
  // classes, so it stays even when nothing is left under it.
  EXPECT_EQ(ClassesRoot(), (Snapshot{{"|(key)", ""}, {"CLSID|(key)", ""}}));
}

TEST_F(PluginTest, WithoutItsInterfaceDescriptionNothingIsRegistered) {
  // The copy stands alone in the test's folder, without the .idl file that lies beside the staged
  // module.
  const std::string lonely = dir_.file("AvrPluginTarvel_AVR_programmer.so");
  std::filesystem::copy_file(StagedPlugin(), lonely);
  DynamicLibrary module(lonely);
  const Snapshot before = ClassesRoot();
  EXPECT_EQ(module.ResolveAs<com::DllRegisterServerFunction>("DllRegisterServer")(),
            com::SELFREG_E_TYPELIB);
  // The failure must leave no partial entries behind: either the whole registration is written or
  // none of it.
  EXPECT_EQ(ClassesRoot(), before);
}

}  // namespace
}  // namespace flashet::test
