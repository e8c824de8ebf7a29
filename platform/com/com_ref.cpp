#include "platform/com/com_ref.h"

namespace flashet::com {

ULONG AddRefEntry(void* object) { return TableEntry<ULONG>(object, 1)(object); }
ULONG ReleaseEntry(void* object) { return TableEntry<ULONG>(object, 2)(object); }
HRESULT QueryInterfaceEntry(void* object, const IID& iid, void** result) {
  return TableEntry<HRESULT, const IID&, void**>(object, 0)(object, iid, result);
}

ComRef ComRef::Share(void* object) {
  if (object != nullptr) AddRefEntry(object);
  return ComRef(object);
}

ComRef& ComRef::operator=(const ComRef& other) {
  if (this != &other) *this = Share(other.object_);
  return *this;
}

ComRef& ComRef::operator=(ComRef&& other) noexcept {
  if (this != &other) {
    Reset();
    object_ = std::exchange(other.object_, nullptr);
  }
  return *this;
}

void ComRef::Reset() {
  if (void* object = std::exchange(object_, nullptr)) ReleaseEntry(object);
}

HRESULT ComRef::Query(const IID& iid, ComRef& result) const {
  if (object_ == nullptr) return E_POINTER;
  void* found = nullptr;
  const HRESULT outcome = QueryInterfaceEntry(object_, iid, &found);
  if (Succeeded(outcome) && found != nullptr) result = Adopt(found);
  return outcome;
}

}  // namespace flashet::com
