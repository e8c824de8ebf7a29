// make_device_index DEVICES.xml INDEX: writes the index that lets a fresh process find its
// device without parsing all of devices.xml. Fails, and writes nothing, when the file does not
// parse or a device could not be served from the index exactly as from the whole file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/device_index.h"
#include "platform/error.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_device_index DEVICES.xml INDEX\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  try {
    const std::string index = flashet::BuildDeviceIndex(text.str());
    const std::string partial = std::string(argv[2]) + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << index;
    out.close();
    if (!out || std::rename(partial.c_str(), argv[2]) != 0) {
      std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
      return 1;
    }
  } catch (const flashet::Error& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
