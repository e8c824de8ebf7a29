// A station of a line in a process of its own, as the tests race several of them: opens the
// PostgreSQL store through its module and claims (and finishes) numbers one run after another.
//   store_station CONNINFO PRODUCT STATION RUNS [hold]
// Prints one line per run: "claimed RUN NUMBER" (hex) once the claim is acknowledged, then
// "finished RUN" or "problem RUN TEXT"; or "refused RUN TEXT". With "hold" it stops after the
// first claim and waits to be killed, as a station that dies while programming.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/production/postgres/open_postgres_store.h"
#include "core/production/postgres/store_settings.h"
#include "platform/error.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: store_station CONNINFO PRODUCT STATION RUNS [hold]\n");
    return 2;
  }
  const std::string product = argv[2];
  const std::string station = argv[3];
  const int runs = std::stoi(argv[4]);
  const bool hold = argc > 5 && std::strcmp(argv[5], "hold") == 0;
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    const auto store = flashet::OpenPostgresStore(argv[1], product, flashet::ProductionSpoolFile());
    for (int index = 0; index < runs; ++index) {
      const flashet::ProductionRun run{
          station + "-" + std::to_string(::getpid()) + "-" + std::to_string(index), product,
          station};
      uint32_t number = 0;
      try {
        number = store->Claim(run, std::nullopt, UINT32_MAX);
      } catch (const flashet::Error& error) {
        std::printf("refused %s %s\n", run.run_id.c_str(), error.what());
        continue;
      }
      std::printf("claimed %s %08X\n", run.run_id.c_str(), number);
      if (hold) {
        for (;;) ::pause();
      }
      flashet::ProductionRecord record;
      record.program = "store_station";
      record.serial_number = number;
      record.ok = true;
      const flashet::FinishProblem problem = store->Finish(run, record);
      if (problem) {
        std::printf("problem %s %s\n", run.run_id.c_str(), problem->c_str());
      } else {
        std::printf("finished %s\n", run.run_id.c_str());
      }
    }
  } catch (const flashet::Error& error) {
    std::printf("failed %s\n", error.what());
    return 1;
  }
  return 0;
}
