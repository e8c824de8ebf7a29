#include "core/memory_image_file.h"

#include "hex/elf_image.h"

namespace flashet {

void LoadMemoryImage(Memory memory, const std::string& file_name, TVTXHexFile& image) {
  if (StartsWithElfMagic(file_name)) {
    LoadElfImage(file_name, memory == Memory::kFlash ? ElfMemory::kFlash : ElfMemory::kEEPROM,
                 image);
    return;
  }
  image.LoadFromFile(file_name);
}

}  // namespace flashet
