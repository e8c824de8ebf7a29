#pragma once
// Whether this FlashetLib.so runs over the core of its own install tree. The loader resolves
// the core by its name, so a process that loaded another tree's library first (the virtual
// programmer's tree, then the hardware one) would hand this library that tree's core: its
// device, its message routine, its transport. Such a library refuses every call instead.
namespace flashet::lib {

// Null when the core lies beside this library; otherwise the refusal every call reports:
// "FlashetLib.so of <folder> refused: this process already uses the Flashet library of
// <folder>, and one process can use only one install tree!"
const char* ForeignCoreRefusal();

}  // namespace flashet::lib
