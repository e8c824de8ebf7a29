/*
 * Implements a reference-counted interface by hand: a static table of function pointers stands in
 * for a vtable, and each entry takes the object as its first argument. Callers reach the object
 * only through that table, so the entry positions are the contract. The object deletes itself when
 * its last reference is released.
 */
#include "tests/plugin/host/host_object.h"

#include "plugin/host_abi.h"

namespace flashet::idehost {
HostObject::HostObject() : header_(Table()) {}

HostObject* HostObject::Create() { return new HostObject(); }

HRESULT HostObject::QueryInterface(void* self, const com::IID& iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch ||
      iid == com::ParseGuid(plugin::kHostInterfaceId)) {
    *object = self;
    // The pointer handed out carries its own reference, which the caller must release.
    AddRef(self);
    return com::S_OK;
  }
  *object = nullptr;
  return com::E_NOINTERFACE;
}

com::ULONG HostObject::AddRef(void* self) {
  return static_cast<HostObject*>(self)->header_.references.fetch_add(1) + 1;
}

com::ULONG HostObject::Release(void* self) {
  auto* host = static_cast<HostObject*>(self);
  const com::ULONG left = host->header_.references.fetch_sub(1) - 1;
  if (left == 0) delete host;
  return left;
}

HRESULT HostObject::Notify(void* self, com::BSTR) {
  ++static_cast<HostObject*>(self)->notifications_;
  return com::S_OK;
}

void* const* HostObject::Table() {
  // Built once and shared by all objects; entries not set here keep what UnimplementedTable put
  // there.
  static const auto table = [] {
    auto functions = UnimplementedTable<plugin::kHostEntryCount>();
    functions[0] = EntryOf(&HostObject::QueryInterface);
    functions[1] = EntryOf(&HostObject::AddRef);
    functions[2] = EntryOf(&HostObject::Release);
    functions[plugin::kHostNotifyEntry] = EntryOf(&HostObject::Notify);
    return functions;
  }();
  return table.data();
}

}  // namespace flashet::idehost
