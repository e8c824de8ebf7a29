#pragma once
// One counted reference to an object of any interface, released when the holder goes. Every
// call it makes goes through the object's function table by entry number, so it works the
// same for our own C++ objects and for a host's components we know only by their tables.
#include <utility>

#include "platform/com/com_abi.h"

namespace flashet::com {

class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already owns (an out parameter just filled).
  static ComRef Adopt(void* object) { return ComRef(object); }
  // Adds a reference of its own to `object` (may be null).
  static ComRef Share(void* object);
  ~ComRef() { Reset(); }
  ComRef(const ComRef& other) : ComRef(Share(other.object_)) {}
  ComRef& operator=(const ComRef& other);
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept;

  void Reset();
  // For an out parameter: drops the current object and hands out the slot.
  void** Receive() {
    Reset();
    return &object_;
  }
  // Hands the reference to the caller, who then owns it.
  void* Detach() { return std::exchange(object_, nullptr); }

  void* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  template <typename Interface>
  Interface* As() const {
    return static_cast<Interface*>(object_);
  }

  // QueryInterface on the object; fills `result` only on success.
  HRESULT Query(const IID& iid, ComRef& result) const;

 private:
  explicit ComRef(void* object) : object_(object) {}
  void* object_ = nullptr;
};

// The IUnknown entries of any object, by number.
ULONG AddRefEntry(void* object);
ULONG ReleaseEntry(void* object);
HRESULT QueryInterfaceEntry(void* object, const IID& iid, void** result);

}  // namespace flashet::com
