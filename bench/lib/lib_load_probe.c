/*
 * One measurement of a C host that loads FlashetLib.so, calls MCS_OpenMCLibrary and
 * MCS_FindDeviceByName, and nothing else. Prints one line:
 *   cpu_us=<user+system CPU of dlopen + open + find> maxrss_kb=<peak RSS> qt_mapped=<0|1>
 * With "bare" instead of a library path it does nothing, so the host's own peak RSS is the
 * baseline the library's growth is measured against. With "runtime" it loads only the C++
 * runtime, the floor any C++ library loaded into a C host pays; on a busy machine the ratio
 * to that floor says more than the absolute figure.
 *   lib_load_probe <FlashetLib.so|bare|runtime> [device name, default ATmega328P]
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

static long CpuMicroseconds(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L +
         (long)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

static int QtMapped(void) {
  char line[4096];
  int found = 0;
  FILE* maps = fopen("/proc/self/maps", "r");
  if (maps == NULL) return -1;
  while (fgets(line, sizeof line, maps) != NULL) {
    if (strstr(line, "libQt") != NULL) found = 1;
  }
  fclose(maps);
  return found;
}

int main(int argc, char** argv) {
  long before, after;
  struct rusage usage;
  if (argc < 2) {
    fprintf(stderr, "usage: lib_load_probe <FlashetLib.so|bare|runtime> [device]\n");
    return 2;
  }
  before = CpuMicroseconds();
  if (strcmp(argv[1], "runtime") == 0) {
    if (dlopen("libstdc++.so.6", RTLD_NOW | RTLD_LOCAL) == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      return 1;
    }
  } else if (strcmp(argv[1], "bare") != 0) {
    uint8_t (*open_library)(void);
    uint8_t (*find_by_name)(const char*);
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      return 1;
    }
    *(void**)&open_library = dlsym(handle, "MCS_OpenMCLibrary");
    *(void**)&find_by_name = dlsym(handle, "MCS_FindDeviceByName");
    if (open_library == NULL || find_by_name == NULL) return 1;
    if (open_library() != 1) return 1;
    if (find_by_name(argc > 2 ? argv[2] : "ATmega328P") != 1) return 1;
  }
  after = CpuMicroseconds();
  getrusage(RUSAGE_SELF, &usage);
  printf("cpu_us=%ld maxrss_kb=%ld qt_mapped=%d\n", after - before, usage.ru_maxrss, QtMapped());
  return 0;
}
