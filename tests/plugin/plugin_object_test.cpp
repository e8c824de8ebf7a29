// The plug-in object through its function table and through IDispatch: the setup it gives,
// the host calls Init makes, the null checks, and the reference counts that let the module
// go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>

#include "platform/com/bstr_text.h"
#include "platform/registry.h"
#include "plugin/host_abi.h"
#include "tests/plugin/plugin_fixture.h"

namespace flashet::test {
namespace {

using com::BSTR;
using com::BstrText;
using com::TableEntry;

// Uses EXPECT_EQ because the fatal ASSERT_EQ cannot be used in a function that returns a value.
// After a failed call the text simply won't match what the caller expects.
std::string SetupText(plugin::IGuiPlugin& plugin) {
  BstrText xml;
  EXPECT_EQ(plugin.GetSetup(xml.Receive()), com::S_OK);
  return com::Utf8FromBstr(xml.get());
}

TEST_F(PluginTest, GetSetupHandsOutAFreshCopyOfTheDescriptionEachTime) {
  plugin::IGuiPlugin& plugin = ReadyPlugin();
  BstrText first;
  BstrText second;
  ASSERT_EQ(plugin.GetSetup(first.Receive()), com::S_OK);
  ASSERT_EQ(plugin.GetSetup(second.Receive()), com::S_OK);

  // Each caller frees the string it receives, so handing out one shared string would have it freed
  // twice. The pointers must differ while the texts agree.
  EXPECT_NE(first.get(), second.get());
  // Counts characters without the terminator. The function table test expects the same 1215, so a
  // change to the description's text has to be carried into both places.
  EXPECT_EQ(com::SysStringLen(first.get()), 1215u);
  EXPECT_EQ(com::Utf8FromBstr(first.get()), com::Utf8FromBstr(second.get()));
  EXPECT_EQ(com::Utf8FromBstr(first.get()).find('\n'), std::string::npos);
}

TEST_F(PluginTest, TheSetupDescribesTheFourCommandsMenuAndToolbar) {
  const std::string setup = SetupText(ReadyPlugin());
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(setup.c_str())) << setup;

  // A path that matches nothing yields an empty node, and its text is an empty string. A missing
  // element therefore shows up as a failed comparison, not as a crash.
  auto text = [&document](const char* path) {
    return std::string(document.select_node(path).node().text().get());
  };
  EXPECT_EQ(text("/GUI_PLUGIN/FRAMEWORK/NAME"), "Tarvel_AVR_programmer");
  EXPECT_EQ(text("/GUI_PLUGIN/FRAMEWORK/COMMAND_LIST"),
            "[TRV_SHOWME:TRV_WRITE_FLASH:TRV_WRITE_EEPROM:TRV_READ_EEPROM]");
  EXPECT_EQ(text("/GUI_PLUGIN/MENUS/TOOLS/MENU_TEXT"), "Tarvel AVR programmer");
  EXPECT_EQ(text("/GUI_PLUGIN/MENUS/TOOLS/TRV_SHOWME/MENU_TEXT"), "Connect");
  EXPECT_EQ(text("/GUI_PLUGIN/MENUS/TOOLS/TRV_WRITE_FLASH/MENU_TEXT"), "Write Flash");
  EXPECT_EQ(text("/GUI_PLUGIN/TOOLBARS/Tarvel_AVR_programmer/TRV_SHOWME/BITMAPID"), "207");
  EXPECT_EQ(text("/GUI_PLUGIN/TOOLBARS/Tarvel_AVR_programmer/TRV_WRITE_FLASH/BITMAPID"), "208");
}

// The plug-in is created but not initialised here, so the empty RegisteredPlugin at the end shows
// that the refused Init stopped before it registered anything.
TEST_F(PluginTest, NullOutAndHostPointersAreRefused) {
  ASSERT_EQ(host().RegisterPlugin(), com::S_OK);
  ASSERT_EQ(host().CreatePlugin(), com::S_OK);
  EXPECT_EQ(host().plugin()->GetSetup(nullptr), com::E_POINTER);
  EXPECT_EQ(host().plugin()->Init(nullptr), com::E_POINTER);
  EXPECT_EQ(host().RegisteredPlugin(), "");
}

TEST_F(PluginTest, InitRegistersWithTheSettingsComponentAndHoldsTheHost) {
  ReadyPlugin();
  EXPECT_EQ(host().RegisteredPlugin(), "CTarvel_AVR_programmer 1");
  // Init leaves the plug-in holding references to the host object until Close. Only zero or
  // nonzero is checked, so the plug-in may hold more than one.
  EXPECT_GT(host().HostObjectReferencesHeldByOthers(), 0u);
  EXPECT_EQ(host().plugin()->Close(), com::S_OK);
  EXPECT_EQ(host().HostObjectReferencesHeldByOthers(), 0u);
}

TEST_F(PluginTest, InitAnswersTheFailureOfCreatingTheSettingsComponent) {
  host();  // registers the settings component
  // Must come after host(). The host is built on first use, so if RegisterPlugin below were the
  // first to ask for it, the settings component would be registered again after this deletion and
  // Init would find it.
  DeleteRegistryKeyTree(RegistryRoot::kClassesRoot,
                        std::string("CLSID\\") + plugin::kSettingsClassId);
  ASSERT_EQ(host().RegisterPlugin(), com::S_OK);
  ASSERT_EQ(host().CreatePlugin(), com::S_OK);
  EXPECT_EQ(host().InitPlugin(), com::REGDB_E_CLASSNOTREG);
  // An Init that fails must give back whatever references to the host it took on the way.
  EXPECT_EQ(host().HostObjectReferencesHeldByOthers(), 0u);
}

TEST_F(PluginTest, TheFunctionTableFollowsIDispatchInTheInterfacesOrder) {
  plugin::IGuiPlugin& plugin = ReadyPlugin();
  void* object = &plugin;
  BstrText xml;
  // Slots 0 to 2 belong to IUnknown and 3 to 6 to IDispatch, so the interface's own methods start
  // at 7. A method's slot is its dispatch number plus 6: GetSetup is 1 and sits at 7, close is 6
  // and sits at 12. The object is passed explicitly because a table entry takes it as its first
  // argument.
  EXPECT_EQ((TableEntry<com::HRESULT, BSTR*>(object, 7)(object, xml.Receive())), com::S_OK);
  EXPECT_EQ(com::SysStringLen(xml.get()), 1215u);
  EXPECT_EQ((TableEntry<com::HRESULT, std::int32_t>(object, 8)(object, 4)), com::S_OK);
  EXPECT_EQ((TableEntry<com::HRESULT, std::int32_t, BSTR>(object, 9)(object, 1, nullptr)),
            com::S_OK);
  // The null check holds even though ReadyPlugin has already initialised this plug-in with a real
  // host.
  EXPECT_EQ((TableEntry<com::HRESULT, void*>(object, 10)(object, nullptr)), com::E_POINTER);
  // A host built from the interface description passes a 16-bit Boolean: the two bytes after it
  // belong to the host and must come back as they were.
  struct {
    com::VARIANT_BOOL ok;
    std::uint16_t after;
  } result{0, 0xBEEF};
  EXPECT_EQ((TableEntry<com::HRESULT, BSTR, com::VARIANT_BOOL*>(object, 11)(object, nullptr,
                                                                           &result.ok)),
            com::S_OK);
  // The answer is 1, not the -1 of the conventional VARIANT_TRUE, and a host that compares the
  // value sees exactly that.
  EXPECT_EQ(result.ok, 1);
  // On a little-endian machine a 32-bit write of 1 would put 1 in ok and 0 in after, so ok alone
  // would not reveal it.
  EXPECT_EQ(result.after, 0xBEEF);
  EXPECT_EQ((TableEntry<com::HRESULT>(object, 12)(object)), com::S_OK);
}

TEST_F(PluginTest, SaveFileAnswersOneWhateverTheName) {
  plugin::IGuiPlugin& plugin = ReadyPlugin();
  for (const char* name : {"", "/proj/blink.aps", "any name"}) {
    std::optional<BstrText> file_name = BstrText::FromUtf8(name);
    // Starts at 0 so that the 1 checked below can only come from the call.
    com::VARIANT_BOOL ok = 0;
    EXPECT_EQ(plugin.SaveFile(file_name->get(), &ok), com::S_OK);
    EXPECT_EQ(ok, 1) << name;
  }
  EXPECT_EQ(plugin.HandleEvent(3, nullptr), com::S_OK);
}

TEST_F(PluginTest, QueryInterfaceAnswersItsThreeInterfacesOnly) {
  plugin::IGuiPlugin& plugin = ReadyPlugin();
  for (const com::IID& iid :
       {com::IID_IUnknown, com::IID_IDispatch, com::ParseGuid(plugin::kInterfaceId)}) {
    void* found = nullptr;
    EXPECT_EQ(plugin.QueryInterface(iid, &found), com::S_OK);
    EXPECT_EQ(found, &plugin);
    // A successful QueryInterface adds a reference. Giving it back keeps the count balanced, so
    // the host's own release remains the last one.
    plugin.Release();
  }
  // Starts non-null, so the null checked below proves that a refused request clears the caller's
  // pointer.
  void* found = &plugin;
  EXPECT_EQ(plugin.QueryInterface(com::IID_IClassFactory, &found), com::E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
}

// One dispatch call with its arguments given first to last.
struct DispatchCall {
  com::HRESULT result;
  com::VARIANT value;
};

// DISPPARAMS holds its arguments last to first, so the list is turned round: {Integer(1),
// Text(nullptr)} is passed as the text, then the integer. The value starts zeroed, and a string
// returned in it is for the caller of this function to free.
DispatchCall Invoke(plugin::IGuiPlugin& plugin, com::DISPID id, std::vector<com::VARIANT> arguments) {
  std::vector<com::VARIANT> last_first(arguments.rbegin(), arguments.rend());
  com::DISPPARAMS parameters{last_first.data(), nullptr, static_cast<std::uint32_t>(last_first.size()), 0};
  DispatchCall call{};
  std::uint32_t argument_error = 0;
  call.result = plugin.Invoke(id, com::IID_NULL, 0, com::DISPATCH_METHOD, &parameters, &call.value,
                              nullptr, &argument_error);
  return call;
}

com::VARIANT Integer(std::int32_t value) {
  com::VARIANT variant{};
  variant.vt = com::VT_I4;
  variant.lVal = value;
  return variant;
}

// The variant only borrows the string. Whoever made it must keep it alive until the call is over
// and free it afterwards.
com::VARIANT Text(BSTR value) {
  com::VARIANT variant{};
  variant.vt = com::VT_BSTR;
  variant.bstrVal = value;
  return variant;
}

TEST_F(PluginTest, DispatchNamesAreTheSixMethodsNumberedOneToSix) {
  plugin::IGuiPlugin& plugin = ReadyPlugin();
  const std::vector<std::pair<std::u16string, com::DISPID>> names{
      {u"GetSetup", 1}, {u"ExecuteCommand", 2}, {u"HandleEvent", 3},
      {u"Init", 4},     {u"SaveFile", 5},       {u"close", 6}};
  for (const auto& [name, id] : names) {
    // GetIDsOfNames takes pointers to writable characters, and the table's names are const.
    std::u16string copy = name;
    com::OLECHAR* list[] = {copy.data()};
    com::DISPID found = 0;
    EXPECT_EQ(plugin.GetIDsOfNames(com::IID_NULL, list, 1, 0, &found), com::S_OK);
    EXPECT_EQ(found, id);
  }
  std::u16string unknown = u"Program";
  com::OLECHAR* list[] = {unknown.data()};
  com::DISPID found = 0;
  EXPECT_EQ(plugin.GetIDsOfNames(com::IID_NULL, list, 1, 0, &found), com::DISP_E_UNKNOWNNAME);
  // A name that isn't found must overwrite the 0 with -1, the usual mark of an unknown dispatch
  // number.
  EXPECT_EQ(found, -1);
}

TEST_F(PluginTest, DispatchCallsReachTheMethods) {
  // Set before any command runs, so that the commands find the recording library and not a real
  // one.
  SetMachineLibPath(RecordingLibraryFolder());
  plugin::IGuiPlugin& plugin = ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));

  DispatchCall setup = Invoke(plugin, plugin::kDispGetSetup, {});
  EXPECT_EQ(setup.result, com::S_OK);
  ASSERT_EQ(setup.value.vt, com::VT_BSTR);
  EXPECT_EQ(com::Utf8FromBstr(setup.value.bstrVal), SetupText(plugin));
  // The string returned in the variant belongs to the caller, and nothing else here frees it.
  com::SysFreeString(setup.value.bstrVal);

  EXPECT_EQ(Invoke(plugin, plugin::kDispExecuteCommand, {Integer(3)}).result, com::S_OK);
  EXPECT_EQ(host().host_object().notifications(), 1);

  std::optional<BstrText> name = BstrText::FromUtf8("x.aps");
  const DispatchCall saved = Invoke(plugin, plugin::kDispSaveFile, {Text(name->get())});
  EXPECT_EQ(saved.result, com::S_OK);
  EXPECT_EQ(saved.value.vt, com::VT_BOOL);
  EXPECT_EQ(saved.value.boolVal, 1);

  EXPECT_EQ(Invoke(plugin, plugin::kDispHandleEvent, {Integer(1), Text(nullptr)}).result, com::S_OK);
  // The type is right and only the pointer is null, so the refusal comes from the null check and
  // not from a type mismatch.
  com::VARIANT no_host{};
  no_host.vt = com::VT_DISPATCH;
  EXPECT_EQ(Invoke(plugin, plugin::kDispInit, {no_host}).result, com::E_POINTER);
  // Wrong argument type, missing argument and unknown number each have an error of their own. 7 is
  // the first number past the last method.
  EXPECT_EQ(Invoke(plugin, plugin::kDispExecuteCommand, {Text(nullptr)}).result,
            com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Invoke(plugin, plugin::kDispExecuteCommand, {}).result, com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(plugin, 7, {}).result, com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(plugin, plugin::kDispClose, {}).result, com::S_OK);
  EXPECT_EQ(host().HostObjectReferencesHeldByOthers(), 0u);
}

TEST_F(PluginTest, TheModuleCanUnloadOnceEveryObjectIsReleased) {
  SetMachineLibPath(RecordingLibraryFolder());
  plugin::IGuiPlugin& plugin = ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));
  SetupText(plugin);
  Run(1);
  EXPECT_EQ(host().PluginCanUnloadNow(), com::S_FALSE);
  // With this second reference the object outlives ReleasePlugin, which is also what keeps
  // `plugin` usable below. The host's release leaves one reference and the module must stay; the
  // Release after it leaves none and the module may go.
  plugin.AddRef();
  EXPECT_EQ(plugin.Close(), com::S_OK);
  host().ReleasePlugin();
  EXPECT_EQ(host().PluginCanUnloadNow(), com::S_FALSE) << "one reference is still out";
  plugin.Release();
  EXPECT_EQ(host().PluginCanUnloadNow(), com::S_OK);
  EXPECT_EQ(host().HostObjectReferencesHeldByOthers(), 0u);
}

}  // namespace
}  // namespace flashet::test
