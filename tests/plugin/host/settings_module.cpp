/*
 * Serves a settings component from a loadable module and keeps the project it answers from.
 * FlashetIdeOpenProject fills one module-wide project; DllGetClassObject gives out a factory whose
 * components all read that project, so opening another project changes the answers of components
 * already created. Components are hand-built function tables, while the factory is an ordinary C++
 * class. Two counters, together with the count of live XML objects, decide whether the module may
 * be unloaded.
 */
#include "tests/plugin/host/settings_module.h"

#include <optional>
#include <string>

#include "platform/com/bstr_text.h"
#include "platform/com/com_ref.h"
#include "plugin/host_abi.h"
#include "tests/plugin/host/table_object.h"
#include "tests/plugin/host/xml_dom.h"

// C linkage and default visibility keep the names plain, so that they can be looked up by text
// after loading.
#define FLASHET_IDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace flashet::idehost {
namespace {

// An empty optional means the project lacks the item, and asking for it fails; an empty string is
// a valid answer.
struct Project {
  std::optional<std::string> part_description;
  std::optional<std::string> object_file;
  std::optional<std::string> save_folder;
  std::string registered_plugin;
};

Project& CurrentProject() {
  static Project project;
  return project;
}

// Components are counted apart from locks; references to the static factory count as locks because
// it is never deleted on release.
std::atomic<long> live_components{0};
std::atomic<long> server_locks{0};

struct SettingsComponent {
  TableObjectHeader header;
};
// Standard layout guarantees that the object's address is also the address of its header, which
// callers holding only an interface pointer rely on.
static_assert(std::is_standard_layout_v<SettingsComponent>);

SettingsComponent& Self(void* self) { return *static_cast<SettingsComponent*>(self); }

com::ULONG AddRef(void* self) { return Self(self).header.references.fetch_add(1) + 1; }

com::ULONG Release(void* self) {
  const com::ULONG left = Self(self).header.references.fetch_sub(1) - 1;
  if (left == 0) {
    delete &Self(self);
    // Matches the increment in CreateInstance, which is made once per component and not per
    // reference.
    live_components.fetch_sub(1);
  }
  return left;
}

HRESULT QueryInterface(void* self, const com::IID& iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch ||
      iid == com::ParseGuid(plugin::kSettingsInterfaceId)) {
    *object = self;
    AddRef(self);
    return com::S_OK;
  }
  *object = nullptr;
  return com::E_NOINTERFACE;
}

HRESULT GetObject(void*, const com::OLECHAR* name, const com::IID& iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  // Only this one object name is known; the comparison is exact, including case.
  if (name == nullptr || com::Utf8FromUtf16(name) != "XMLPARTDESCRIPTION") return com::E_INVALIDARG;
  const std::optional<std::string>& description = CurrentProject().part_description;
  if (!description) return com::E_FAIL;
  void* document = NewXmlDocument(*description);
  if (document == nullptr) return com::E_FAIL;
  // The query adds the caller's reference and the release then drops the one from creation. If the
  // interface is refused, that release is the last one and the document goes away with it.
  const HRESULT outcome = com::QueryInterfaceEntry(document, iid, object);
  com::ReleaseEntry(document);
  return outcome;
}

HRESULT RegisterPlugin(void*, com::BSTR name, std::int32_t value) {
  // Keeps only the latest registration, as name and number with a space between, such as "Name 1".
  CurrentProject().registered_plugin = com::Utf8FromBstr(name) + " " + std::to_string(value);
  return com::S_OK;
}

HRESULT GetSetting(void*, com::BSTR section, com::BSTR key, com::BSTR* value) {
  if (value == nullptr) return com::E_POINTER;
  *value = nullptr;
  if (com::Utf8FromBstr(section) != "CODE_CREATION") return com::E_FAIL;
  const std::string name = com::Utf8FromBstr(key);
  const Project& project = CurrentProject();
  // Points at the matching project item, or is null for an unknown key; both an unknown key and an
  // unset item end in E_FAIL below.
  const std::optional<std::string>* setting = name == "ObjectFile"   ? &project.object_file
                                              : name == "SaveFolder" ? &project.save_folder
                                                                     : nullptr;
  if (setting == nullptr || !*setting) return com::E_FAIL;
  // The text is detached on success, so the caller owns the string and must free it.
  std::optional<com::BstrText> text = com::BstrText::FromUtf8(**setting);
  if (!text) return com::E_OUTOFMEMORY;
  *value = text->Detach();
  return com::S_OK;
}

void* const* SettingsTable() {
  static const auto table = [] {
    auto functions = UnimplementedTable<plugin::kSettingsEntryCount>();
    functions[0] = EntryOf(&QueryInterface);
    functions[1] = EntryOf(&AddRef);
    functions[2] = EntryOf(&Release);
    functions[plugin::kSettingsGetObjectEntry] = EntryOf(&GetObject);
    functions[plugin::kSettingsRegisterPluginEntry] = EntryOf(&RegisterPlugin);
    functions[plugin::kSettingsGetSettingEntry] = EntryOf(&GetSetting);
    return functions;
  }();
  return table.data();
}

class SettingsFactory final : public com::IClassFactory {
 public:
  HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
      *object = static_cast<com::IClassFactory*>(this);
      AddRef();
      return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  // Reports the new count plus one for the static object itself: from 0 locks, AddRef returns 2
  // and the matching Release returns 1, never 0.
  com::ULONG AddRef() override { return static_cast<com::ULONG>(server_locks.fetch_add(1) + 2); }
  com::ULONG Release() override { return static_cast<com::ULONG>(server_locks.fetch_sub(1)); }
  HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
    // Counted before the component exists, because the release below may already delete it and
    // count it down again.
    live_components.fetch_add(1);
    void* component = new SettingsComponent{TableObjectHeader(SettingsTable())};
    // On success the caller's reference is the only one left after the release; on failure none is
    // left and the component is destroyed.
    const HRESULT outcome = com::QueryInterfaceEntry(component, iid, object);
    com::ReleaseEntry(component);
    return outcome;
  }
  HRESULT LockServer(std::int32_t lock) override {
    if (lock != 0) {
      // A lock from here and a factory reference share one counter, so each must be undone by its
      // own counterpart.
      server_locks.fetch_add(1);
    } else {
      server_locks.fetch_sub(1);
    }
    return com::S_OK;
  }
};

SettingsFactory& Factory() {
  static SettingsFactory factory;
  return factory;
}

}  // namespace
}  // namespace flashet::idehost

namespace com = flashet::com;
namespace idehost = flashet::idehost;

FLASHET_IDE_EXPORT void FlashetIdeOpenProject(const char* part_description,
                                              size_t part_description_length,
                                              const char* object_file, size_t object_file_length,
                                              const char* save_folder, size_t save_folder_length) {
  // Copies the text by length, so embedded zeros survive and the caller's buffers need not outlive
  // the call. Null becomes an absent item.
  auto given = [](const char* text, size_t length) {
    return text != nullptr ? std::optional<std::string>(std::string(text, length)) : std::nullopt;
  };
  idehost::Project& project = idehost::CurrentProject();
  project.part_description = given(part_description, part_description_length);
  project.object_file = given(object_file, object_file_length);
  project.save_folder = given(save_folder, save_folder_length);
}

FLASHET_IDE_EXPORT const char* FlashetIdeRegisteredPlugin() {
  // The pointer goes into the stored string and is good only until the next registration changes
  // it, so callers should copy it at once.
  return idehost::CurrentProject().registered_plugin.c_str();
}

FLASHET_IDE_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                                  void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  if (!(clsid == com::ParseGuid(flashet::plugin::kSettingsClassId))) {
    return com::CLASS_E_CLASSNOTAVAILABLE;
  }
  // The factory adds its own reference here, which keeps the module in use until the caller
  // releases it.
  return idehost::Factory().QueryInterface(iid, object);
}

FLASHET_IDE_EXPORT com::HRESULT DllCanUnloadNow() {
  const bool unused = idehost::live_components.load() == 0 && idehost::server_locks.load() == 0 &&
                      idehost::LiveXmlObjects() == 0;
  // S_FALSE is also a success code, so callers must compare with S_OK and not merely test for
  // failure.
  return unused ? com::S_OK : com::S_FALSE;
}
