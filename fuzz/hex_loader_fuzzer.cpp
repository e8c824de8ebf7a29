// Any file must give an image or a flashet::Error; and an image that loaded must survive a save
// and load unchanged.
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"

using flashet::TVTXHexFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  flashet::fuzz::InputFile input(data, size);
  static TVTXHexFile image;
  static TVTXHexFile reloaded;
  try {
    image.LoadFromFile(input.path());
  } catch (const flashet::Error&) {
    return 0;
  }
  if (image.GetSize() < 0 || image.GetSize() > TVTXHexFile::ImageCapacity) std::abort();

  char saved[] = "/tmp/flashet-fuzz-XXXXXX";
  const int fd = mkstemp(saved);
  if (fd < 0) std::abort();
  close(fd);
  image.SaveToFile(saved);
  reloaded.LoadFromFile(saved);
  unlink(saved);
  int64_t difference = 0;
  if (!image.CompareWith(reloaded, difference)) std::abort();
  return 0;
}
