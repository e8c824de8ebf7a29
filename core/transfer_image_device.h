#pragma once
// Writing an image only into the device its file was built for. An AVR ELF file names the
// device avr-gcc built it for; its code and its memory layout fit that device alone, so a write
// into another one is refused before the programmer is asked for anything. Images whose file
// names no device (Intel HEX, an ELF without avr-gcc's note) are written as they are.
namespace flashet {

class TVTXHexFile;

// Throws Error("File '<file>' is built for <its device>, not for <current device>!") when the
// image's build target names a device other than the current one (letter case aside).
void RefuseImageBuiltForAnotherDevice(const TVTXHexFile& image);

}  // namespace flashet
