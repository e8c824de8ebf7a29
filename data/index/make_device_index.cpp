// make_device_index DEVICES.xml INDEX: writes the index that lets a fresh process find its
// device without parsing all of devices.xml, stamped with what the file system shows of
// DEVICES.xml so that a process trusts it without hashing the file. Fails, and writes nothing,
// when the file does not parse or a device could not be served from the index exactly as from
// the whole file.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/device_index.h"
#include "core/indexed_device_file.h"
#include "platform/error.h"

namespace {

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A stamp counts only for an index written after it (core/indexed_device_file.h). The file was
// usually staged a moment before, possibly within the same tick of the file system's clock: then
// the index is touched again once the clock has moved on.
bool WrittenAfter(const char* index_path, const flashet::DeviceFileStamp& stamp) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    struct stat info {};
    if (stat(index_path, &info) != 0) return false;
    const int64_t written = Nanoseconds(info.st_mtim);
    if (written > stamp.modified_ns && written > stamp.changed_ns) return true;
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
    if (utimensat(AT_FDCWD, index_path, nullptr, 0) != 0) return false;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_device_index DEVICES.xml INDEX\n");
    return 2;
  }
  const std::optional<flashet::DeviceFileStamp> stamp = flashet::ReadDeviceFileStamp(argv[1]);
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || !stamp) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  try {
    const std::string index = flashet::BuildDeviceIndex(text.str(), *stamp);
    const std::string partial = std::string(argv[2]) + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << index;
    out.close();
    if (!out || std::rename(partial.c_str(), argv[2]) != 0 || !WrittenAfter(argv[2], *stamp)) {
      std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
      return 1;
    }
  } catch (const flashet::Error& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
