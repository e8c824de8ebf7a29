// hexcopy IN.hex OUT.hex: reads an Intel HEX file into an image and writes the image out.
#include <cstdio>
#include <string>

#include "hex/vtx_hex_file.h"
#include "platform/error.h"

using flashet::TVTXHexFile;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hexcopy IN.hex OUT.hex\n");
    return 2;
  }
  try {
    TVTXHexFile image;
    image.LoadFromFile(argv[1]);
    image.SaveToFile(argv[2]);
  } catch (const flashet::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
