#pragma once
// The plug-in's side of the IDE contract: its identities and IGuiPlugin, whose function
// table follows IDispatch's (entries 7 to 12) and whose dispatch ids are 1 to 6 in the same
// order. Every method answers a result code.
#include "platform/com/com_abi.h"

namespace flashet::plugin {

using com::BSTR;
using com::DISPID;
using com::HRESULT;
using com::IDispatch;

inline constexpr char kModuleName[] = "AvrPluginTarvel_AVR_programmer";
inline constexpr char kClassName[] = "Tarvel_AVR_programmer";
inline constexpr char kClassId[] = "{AD69EB0A-D606-4A3E-888A-2C765984CB3C}";
inline constexpr char kInterfaceId[] = "{9B206088-BF25-4EC4-A5AD-3EDAAE26849E}";
inline constexpr char kTypeLibraryId[] = "{E8067160-B31D-46AA-9D4B-CEB8931F14EF}";

enum GuiPluginDispatchId : DISPID {
  kDispGetSetup = 1,
  kDispExecuteCommand = 2,
  kDispHandleEvent = 3,
  kDispInit = 4,
  kDispSaveFile = 5,
  kDispClose = 6,
};

class IGuiPlugin : public IDispatch {
 public:
  // A new copy of the setup description; E_POINTER when `xml` is null. The caller frees it.
  virtual HRESULT GetSetup(BSTR* xml) = 0;                                  // entry 7
  // Commands 0 to 3; any other number does nothing. Always S_OK.
  virtual HRESULT ExecuteCommand(std::int32_t command) = 0;                 // entry 8
  virtual HRESULT HandleEvent(std::int32_t event, BSTR text) = 0;           // entry 9
  // Connects to the host; E_POINTER when `host` is null.
  virtual HRESULT Init(IDispatch* host) = 0;                                // entry 10
  // Saves nothing; sets the 16-bit *ok to 1 (not the automation value -1).
  virtual HRESULT SaveFile(BSTR file_name, com::VARIANT_BOOL* ok) = 0;      // entry 11
  // Lets go of the host.
  virtual HRESULT Close() = 0;                                              // entry 12

 protected:
  ~IGuiPlugin() = default;
};

}  // namespace flashet::plugin
