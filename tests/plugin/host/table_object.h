#pragma once
// Host components built as bare function tables, the way the IDE's own components look to
// the plug-in: an object is a pointer to its table followed by its state, and entry n is
// just the n-th function, taking the object first. Entries the host does not implement
// answer E_NOTIMPL.
#include <array>
#include <atomic>
#include <cstddef>

#include "platform/com/com_abi.h"

namespace flashet::idehost {

using com::HRESULT;

template <typename Function>
void* EntryOf(Function* function) {
  return reinterpret_cast<void*>(function);
}

inline HRESULT NotImplementedEntry(void*) { return com::E_NOTIMPL; }

// A table of `kEntries` functions, every one answering E_NOTIMPL until replaced.
template <std::size_t kEntries>
std::array<void*, kEntries> UnimplementedTable() {
  std::array<void*, kEntries> table{};
  table.fill(EntryOf(&NotImplementedEntry));
  return table;
}

// What every table object starts with: its table, then its reference count.
struct TableObjectHeader {
  explicit TableObjectHeader(void* const* functions) : table(functions) {}
  void* const* table;
  std::atomic<com::ULONG> references{1};
};

}  // namespace flashet::idehost
