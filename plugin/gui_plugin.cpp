#include "plugin/gui_plugin.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "platform/com/bstr_text.h"
#include "platform/com/result_guard.h"
#include "plugin/host_text.h"
#include "plugin/library_call.h"
#include "plugin/message_box.h"
#include "plugin/server_lifetime.h"
#include "plugin/setup_description.h"

namespace flashet::plugin {
namespace {

enum Command : std::int32_t { kShowMe = 0, kWriteFlash = 1, kWriteEeprom = 2, kReadEeprom = 3 };

// Command 2 hands the library a file of the plug-in's own; the export does nothing with it.
std::string FixedEepromFile() { return PluginInstallDirectory() + "plugin/eeprom.hex"; }

void ReportAllocationFailure() {
  std::fputs("Error allocating memory\n", stdout);
  std::fflush(stdout);
}

void ReportUnexpected(const char* method, const char* what) {
  com::ReportEscapedException(method, what);
}

}  // namespace

GuiPlugin* GuiPlugin::Create() { return new GuiPlugin(); }

GuiPlugin::GuiPlugin() { ServerLifetime::Instance().AddObject(); }
GuiPlugin::~GuiPlugin() { ServerLifetime::Instance().RemoveObject(); }

HRESULT GuiPlugin::QueryInterface(const com::IID& iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  return com::GuardedResult("QueryInterface", [&] {
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch ||
        iid == com::ParseGuid(kInterfaceId)) {
      *object = static_cast<IGuiPlugin*>(this);
      AddRef();
      return com::S_OK;
    }
    return com::E_NOINTERFACE;
  });
}

com::ULONG GuiPlugin::AddRef() { return references_.fetch_add(1) + 1; }

com::ULONG GuiPlugin::Release() {
  const com::ULONG left = references_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT GuiPlugin::GetSetup(BSTR* xml) {
  if (xml == nullptr) return com::E_POINTER;
  *xml = nullptr;
  return com::GuardedResult("GetSetup", [&] {
    std::optional<com::BstrText> copy = com::BstrText::FromUtf8(SetupDescription());
    if (!copy) return com::E_OUTOFMEMORY;
    *xml = copy->Detach();
    return com::S_OK;
  });
}

HRESULT GuiPlugin::ExecuteCommand(std::int32_t command) {
  try {
    RunCommand(command);
  } catch (const RefusedHostText& refused) {
    ShowOkMessage(refused.what());
  } catch (const TextAllocationFailed&) {
    ReportAllocationFailure();
  } catch (const std::bad_alloc&) {
    ReportAllocationFailure();
  } catch (const std::exception& error) {
    ReportUnexpected("ExecuteCommand", error.what());
  } catch (...) {
    ReportUnexpected("ExecuteCommand", "unknown error");
  }
  return com::S_OK;
}

void GuiPlugin::RunCommand(std::int32_t command) {
  if (command < kShowMe || command > kReadEeprom) return;
  const std::optional<std::string> part = host_.PartName();
  LibraryRequest request;
  switch (command) {
    case kShowMe:
      request = ShowWindowCall{host_.HexFileName(), part};
      break;
    case kWriteFlash: {
      const std::optional<std::string> hex_file = host_.HexFileName();
      if (!hex_file || hex_file->empty()) {
        ShowOkMessage("No file to write!");
        return;
      }
      request = WriteFlashCall{*hex_file, part};
      break;
    }
    case kWriteEeprom:
      request = WriteEepromCall{FixedEepromFile(), part};
      break;
    default:
      request = ReadEepromCall{part};
      break;
  }
  const int outcome = LibraryCall(request);
  if (outcome != 1) ShowOkMessage("Error " + std::to_string(outcome) + " ocurred!");
  host_.Notify();
}

// Changes nothing, so nothing in it can fail.
HRESULT GuiPlugin::HandleEvent(std::int32_t, BSTR) { return com::S_OK; }

HRESULT GuiPlugin::Init(IDispatch* host) {
  if (host == nullptr) return com::E_POINTER;
  return com::GuardedResult("Init", [&] {
    try {
      if (const HRESULT connected = host_.Connect(); com::Failed(connected)) return connected;
      return host_.TakeHost(host);
    } catch (const TextAllocationFailed&) {
      return com::E_OUTOFMEMORY;
    }
  });
}

HRESULT GuiPlugin::SaveFile(BSTR, com::VARIANT_BOOL* ok) {
  if (ok != nullptr) *ok = 1;
  return com::S_OK;
}

HRESULT GuiPlugin::Close() {
  return com::GuardedResult("Close", [&] {
    host_.ReleaseHost();
    return com::S_OK;
  });
}

}  // namespace flashet::plugin
