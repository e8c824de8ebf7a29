// runstat COMMAND...: runs the command with standard output and error on /dev/null and prints
// "CPU_SECONDS ELAPSED_SECONDS PEAK_RSS_KIB EXIT_CODE" of that child alone. A small program of
// its own launches it because a child's peak memory includes what its parent held when it
// started it, which for an interpreter would dwarf the figure being measured.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/support/child_process.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: runstat COMMAND...\n");
    return 2;
  }
  try {
    const flashet::bench::ChildRun run =
        flashet::bench::RunChild(std::vector<std::string>(argv + 1, argv + argc));
    std::printf("%.6f %.6f %ld %d\n", run.cpu_seconds, run.wall_seconds, run.peak_rss_kib,
                run.exit_code);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "runstat: %s\n", error.what());
    return 2;
  }
}
