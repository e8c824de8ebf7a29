// The ceiling of a line: claims per second from four stations at once (four processes, each
// with its own connection, as four benches) on a local server this program starts, against one
// station alone in the same run. Each station claims and finishes run after run, as a station
// does per chip, so a "claim" here is the store's whole cost for one chip.
//   store_claims_bench [RUNS_PER_STATION]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/production/postgres/open_postgres_store.h"
#include "platform/error.h"
#include "tests/production_store/postgres_server.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace {

// One station's runs in a child process; exits 0 when every claim and finish went through.
[[noreturn]] void Station(const std::string& conninfo, const std::string& spool, int station,
                          int runs) {
  int code = 0;
  try {
    const auto store = flashet::OpenPostgresStore(conninfo, "bench", spool);
    for (int index = 0; index < runs; ++index) {
      const flashet::ProductionRun run{
          "s" + std::to_string(station) + "-" + std::to_string(::getpid()) + "-" +
              std::to_string(index),
          "bench", "station-" + std::to_string(station)};
      flashet::ProductionRecord record;
      record.serial_number = store->Claim(run, std::nullopt, UINT32_MAX);
      record.ok = true;
      if (store->Finish(run, record)) code = 1;
    }
  } catch (const flashet::Error& error) {
    std::fprintf(stderr, "station %d: %s\n", station, error.what());
    code = 1;
  }
  std::_Exit(code);
}

// Wall seconds for `stations` processes to run `runs` chips each.
double Race(const std::string& conninfo, const std::string& spool, int stations, int runs) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> children;
  for (int station = 0; station < stations; ++station) {
    const pid_t child = ::fork();
    if (child == 0) Station(conninfo, spool, station, runs);
    if (child < 0) throw std::runtime_error("fork failed");
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("a station failed");
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
  if (!flashet::test::PostgresServer::Binaries()) {
    std::printf("skipped: the PostgreSQL server is not installed\n");
    return 0;
  }
  ::setenv("FLASHET_LIBPATH", flashet::test::RealLibPath().c_str(), 1);
  try {
    flashet::test::PostgresServer server;
    flashet::test::TempDir state("store-bench");
    const std::string spool = state.file("spool.csv");
    if (!flashet::OpenPostgresStore(server.conninfo(), "bench", spool)
             ->CreateCounter(1, 0xFFFFFFFF)) {
      throw std::runtime_error("the counter exists already");
    }
    const double alone = Race(server.conninfo(), spool, 1, runs);
    const double four = Race(server.conninfo(), spool, 4, runs);
    const double alone_rate = runs / alone;
    const double four_rate = 4.0 * runs / four;
    std::printf("claims+finishes per second, one station alone:   %8.1f (%d in %.2f s)\n",
                alone_rate, runs, alone);
    std::printf("claims+finishes per second, four stations at once: %8.1f (%d in %.2f s)\n",
                four_rate, 4 * runs, four);
    std::printf("four stations / one station: %.2fx\n", four_rate / alone_rate);
    const std::string rows = server.Query(
        "SELECT count(*), count(DISTINCT serial_number), max(serial_number) FROM flashet_run");
    std::printf("rows, distinct numbers, highest number: %s", rows.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "store_claims_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
