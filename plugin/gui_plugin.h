#pragma once
// Tarvel_AVR_programmer: the IDE plug-in object. It turns the host's commands into calls of
// FlashetLib (LibraryCall) with the project's HEX file and part, and answers IGuiPlugin both
// through its function table and through IDispatch (dispatch ids 1 to 6). Its methods never
// let an exception out: the host only understands result codes.
#include <atomic>

#include "plugin/gui_plugin_abi.h"
#include "plugin/host_connection.h"

namespace flashet::plugin {

class GuiPlugin final : public IGuiPlugin {
 public:
  // A new object with one reference; counted by ServerLifetime until its last Release.
  static GuiPlugin* Create();

  HRESULT QueryInterface(const com::IID& iid, void** object) override;
  com::ULONG AddRef() override;
  com::ULONG Release() override;

  HRESULT GetTypeInfoCount(std::uint32_t* count) override;
  HRESULT GetTypeInfo(std::uint32_t index, com::LCID locale, com::ITypeInfo** info) override;
  HRESULT GetIDsOfNames(const com::IID& iid, com::OLECHAR** names, std::uint32_t count,
                        com::LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID member, const com::IID& iid, com::LCID locale, std::uint16_t flags,
                 com::DISPPARAMS* parameters, com::VARIANT* result, com::EXCEPINFO* exception,
                 std::uint32_t* argument_error) override;

  HRESULT GetSetup(BSTR* xml) override;
  HRESULT ExecuteCommand(std::int32_t command) override;
  HRESULT HandleEvent(std::int32_t event, BSTR text) override;
  HRESULT Init(IDispatch* host) override;
  HRESULT SaveFile(BSTR file_name, com::VARIANT_BOOL* ok) override;
  HRESULT Close() override;

 private:
  GuiPlugin();
  ~GuiPlugin();
  GuiPlugin(const GuiPlugin&) = delete;
  GuiPlugin& operator=(const GuiPlugin&) = delete;

  void RunCommand(std::int32_t command);
  // Invoke's work, inside its guard.
  HRESULT InvokeMember(DISPID member, const com::IID& iid, com::LCID locale, std::uint16_t flags,
                       com::DISPPARAMS* parameters, com::VARIANT* result,
                       com::EXCEPINFO* exception, std::uint32_t* argument_error);

  std::atomic<com::ULONG> references_{1};
  HostConnection host_;
};

}  // namespace flashet::plugin
