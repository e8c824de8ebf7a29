#pragma once
// The IDE's host object as the plug-in sees it: handed to Init as a dispatch interface,
// answering the host interface {68FF0606-...}, whose entry 25 is the notification a command
// sends when it is done. Here it counts those notifications.
#include "tests/plugin/host/table_object.h"

namespace flashet::idehost {

class HostObject {
 public:
  // A new object with one reference held by the caller (released through entry 2).
  static HostObject* Create();
  // The object as an interface pointer (what Init receives).
  com::IDispatch* AsDispatch() { return reinterpret_cast<com::IDispatch*>(this); }
  int notifications() const { return notifications_; }
  com::ULONG references() const { return header_.references.load(); }

 private:
  HostObject();
  static void* const* Table();
  static HRESULT QueryInterface(void* self, const com::IID& iid, void** object);
  static com::ULONG AddRef(void* self);
  static com::ULONG Release(void* self);
  static HRESULT Notify(void* self, com::BSTR text);

  TableObjectHeader header_;
  int notifications_ = 0;
};

}  // namespace flashet::idehost
