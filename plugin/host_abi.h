#pragma once
// What the plug-in relies on in its host, by identity and function-table entry (entry n is
// the n-th function counted from 0; 0-2 IUnknown, 3-6 IDispatch). The host side implements
// exactly these; the plug-in calls nothing else.
//
//   settings component  class kSettingsClassId, interface kSettingsInterfaceId:
//     entry 10  GetObject(const OLECHAR* name, const IID& iid, void** object)
//     entry 39  RegisterPlugin(BSTR name, int32 value)
//     entry 41  GetSetting(BSTR section, BSTR key, BSTR* value)        0 = found
//   XML DOM document and node (the document is a node too):
//     entry 26  get_text(BSTR* text)
//     entry 37  selectSingleNode(BSTR query, void** node)  S_OK with a node, else S_FALSE/failure
//   host object (handed to Init), interface kHostInterfaceId:
//     entry 25  Notify(BSTR text)
#include <cstddef>

namespace flashet::plugin {

inline constexpr char kSettingsClassId[] = "{B283E0E3-4C78-4369-B7D8-8A5C1EDA344B}";
inline constexpr char kSettingsInterfaceId[] = "{12787098-07F0-44F7-87C6-77AC4C87CEDC}";
inline constexpr char kXmlDocumentInterfaceId[] = "{2933BF81-7B36-11D2-B20E-00C04F983E60}";
inline constexpr char kXmlNodeInterfaceId[] = "{2933BF80-7B36-11D2-B20E-00C04F983E60}";
inline constexpr char kHostInterfaceId[] = "{68FF0606-2D5C-4911-82BE-6311FDD07C02}";

inline constexpr std::size_t kSettingsGetObjectEntry = 10;
inline constexpr std::size_t kSettingsRegisterPluginEntry = 39;
inline constexpr std::size_t kSettingsGetSettingEntry = 41;
inline constexpr std::size_t kSettingsEntryCount = 42;

inline constexpr std::size_t kXmlNodeTextEntry = 26;
inline constexpr std::size_t kXmlSelectSingleNodeEntry = 37;
inline constexpr std::size_t kXmlNodeEntryCount = 43;

inline constexpr std::size_t kHostNotifyEntry = 25;
inline constexpr std::size_t kHostEntryCount = 26;

}  // namespace flashet::plugin
