// IGuiPlugin through IDispatch: names to dispatch ids 1 to 6, and Invoke unpacking the
// arguments (last first) into the function-table methods.
#include <array>
#include <cstring>
#include <string_view>

#include "platform/com/bstr_text.h"
#include "platform/com/result_guard.h"
#include "plugin/gui_plugin.h"

namespace flashet::plugin {
namespace {

using com::VARIANT;

struct Member {
  std::string_view name;
  DISPID id;
};
constexpr std::array<Member, 6> kMembers{{{"GetSetup", kDispGetSetup},
                                          {"ExecuteCommand", kDispExecuteCommand},
                                          {"HandleEvent", kDispHandleEvent},
                                          {"Init", kDispInit},
                                          {"SaveFile", kDispSaveFile},
                                          {"Close", kDispClose}}};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The argument at `position` counted from the first, after any reference is followed.
const VARIANT& Argument(const com::DISPPARAMS& parameters, std::uint32_t position) {
  return parameters.rgvarg[parameters.cArgs - 1 - position];
}

std::optional<std::int32_t> IntegerOf(const VARIANT& value) {
  if (value.vt == com::VT_I4) return value.lVal;
  if (value.vt == (com::VT_I4 | com::VT_BYREF) && value.plVal != nullptr) return *value.plVal;
  return std::nullopt;
}

std::optional<BSTR> TextOf(const VARIANT& value) {
  if (value.vt == com::VT_BSTR) return value.bstrVal;
  if (value.vt == (com::VT_BSTR | com::VT_BYREF) && value.pbstrVal != nullptr) {
    return *value.pbstrVal;
  }
  return std::nullopt;
}

std::optional<IDispatch*> DispatchOf(const VARIANT& value) {
  if (value.vt == com::VT_DISPATCH) return value.pdispVal;
  return std::nullopt;
}

void Clear(VARIANT* result) {
  if (result != nullptr) {
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    result->vt = com::VT_EMPTY;
  }
}

}  // namespace

HRESULT GuiPlugin::GetTypeInfoCount(std::uint32_t* count) {
  if (count == nullptr) return com::E_POINTER;
  *count = 0;
  return com::S_OK;
}

HRESULT GuiPlugin::GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return com::E_NOTIMPL;
}

HRESULT GuiPlugin::GetIDsOfNames(const com::IID& iid, com::OLECHAR** names,
                                 std::uint32_t count, com::LCID, DISPID* ids) {
  if (!(iid == com::IID_NULL)) return com::DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr) return com::E_POINTER;
  if (count == 0) return com::S_OK;
  // Methods take no named arguments, so every name after the first is unknown.
  for (std::uint32_t i = 0; i < count; ++i) ids[i] = -1;
  return com::GuardedResult("GetIDsOfNames", [&] {
    const std::u16string_view wide(names[0] == nullptr ? u"" : names[0]);
    const std::string name = com::Utf8FromUtf16(wide);
    for (const Member& member : kMembers) {
      if (SameNameIgnoringCase(name, member.name)) {
        ids[0] = member.id;
        return count == 1 ? com::S_OK : com::DISP_E_UNKNOWNNAME;
      }
    }
    return com::DISP_E_UNKNOWNNAME;
  });
}

HRESULT GuiPlugin::Invoke(DISPID member, const com::IID& iid, com::LCID locale,
                          std::uint16_t flags, com::DISPPARAMS* parameters, VARIANT* result,
                          com::EXCEPINFO* exception, std::uint32_t* argument_error) {
  return com::GuardedResult("Invoke", [&] {
    return InvokeMember(member, iid, locale, flags, parameters, result, exception,
                        argument_error);
  });
}

HRESULT GuiPlugin::InvokeMember(DISPID member, const com::IID& iid, com::LCID, std::uint16_t,
                                com::DISPPARAMS* parameters, VARIANT* result, com::EXCEPINFO*,
                                std::uint32_t* argument_error) {
  if (!(iid == com::IID_NULL)) return com::DISP_E_UNKNOWNINTERFACE;
  const com::DISPPARAMS none{nullptr, nullptr, 0, 0};
  const com::DISPPARAMS& arguments = parameters != nullptr ? *parameters : none;
  // A host's DISPPARAMS is trusted no further than its counts: arrays they promise must be
  // there, and no more names than arguments.
  if (arguments.cArgs != 0 && arguments.rgvarg == nullptr) return com::E_POINTER;
  if (arguments.cNamedArgs != 0 && arguments.rgdispidNamedArgs == nullptr) return com::E_POINTER;
  if (arguments.cNamedArgs > arguments.cArgs) return com::E_INVALIDARG;
  if (arguments.cNamedArgs != 0) return com::DISP_E_PARAMNOTOPTIONAL;
  auto expect = [&arguments](std::uint32_t count) { return arguments.cArgs == count; };
  auto mismatch = [argument_error, &arguments](std::uint32_t position) {
    if (argument_error != nullptr) *argument_error = arguments.cArgs - 1 - position;
    return com::DISP_E_TYPEMISMATCH;
  };
  Clear(result);

  switch (member) {
    case kDispGetSetup: {
      if (!expect(0)) return com::DISP_E_BADPARAMCOUNT;
      BSTR xml = nullptr;
      const HRESULT outcome = GetSetup(&xml);
      if (result != nullptr && com::Succeeded(outcome)) {
        result->vt = com::VT_BSTR;
        result->bstrVal = xml;
      } else {
        com::SysFreeString(xml);
      }
      return outcome;
    }
    case kDispExecuteCommand: {
      if (!expect(1)) return com::DISP_E_BADPARAMCOUNT;
      const std::optional<std::int32_t> command = IntegerOf(Argument(arguments, 0));
      if (!command) return mismatch(0);
      return ExecuteCommand(*command);
    }
    case kDispHandleEvent: {
      if (!expect(2)) return com::DISP_E_BADPARAMCOUNT;
      const std::optional<std::int32_t> event = IntegerOf(Argument(arguments, 0));
      if (!event) return mismatch(0);
      const std::optional<BSTR> text = TextOf(Argument(arguments, 1));
      if (!text) return mismatch(1);
      return HandleEvent(*event, *text);
    }
    case kDispInit: {
      if (!expect(1)) return com::DISP_E_BADPARAMCOUNT;
      const std::optional<IDispatch*> host = DispatchOf(Argument(arguments, 0));
      if (!host) return mismatch(0);
      return Init(*host);
    }
    case kDispSaveFile: {
      if (!expect(1)) return com::DISP_E_BADPARAMCOUNT;
      const std::optional<BSTR> file_name = TextOf(Argument(arguments, 0));
      if (!file_name) return mismatch(0);
      com::VARIANT_BOOL ok = com::VARIANT_FALSE;
      const HRESULT outcome = SaveFile(*file_name, &ok);
      if (result != nullptr) {
        // The Boolean the method gives, 1, not the automation value -1.
        result->vt = com::VT_BOOL;
        result->boolVal = ok;
      }
      return outcome;
    }
    case kDispClose:
      if (!expect(0)) return com::DISP_E_BADPARAMCOUNT;
      return Close();
    default:
      return com::DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace flashet::plugin
