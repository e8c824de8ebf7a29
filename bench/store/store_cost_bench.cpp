// The production store's cost per chip: FlashetCmd writing and verifying a full 32 KiB image on
// a virtual ATmega328P with the USB timing model (1 ms per report), numbering each chip with
// "-n next", once with a line's database (--store, on a local server this program starts) and
// once with the embedded default (the account's counter), in paired rounds of the same run,
// the order alternating. Wall time of the whole process, as a station waits for it. The goal:
// the database run at most 1.03 times the embedded one.
//   store_cost_bench [ROUNDS]
// Needs the staged tree (FLASHET_STAGE_DIR, or the build's own).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "core/production/postgres/open_postgres_store.h"
#include "hex/vtx_hex_file.h"
#include "tests/production_store/postgres_server.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace {

using flashet::bench::ChildOutput;
using flashet::bench::ChildRun;
using flashet::bench::RunChild;
using flashet::test::StageDir;

constexpr double kGoal = 1.03;
constexpr const char* kProduct = "bench";

void Sim(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{StageDir() + "/bin/flashet-sim"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ChildRun run = RunChild(command, ChildOutput::kKept);
  if (run.exit_code != 0) throw std::runtime_error("flashet-sim failed: " + run.output);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One chip programmed and numbered: the wall seconds of the whole FlashetCmd process.
double Program(const std::vector<std::string>& words) {
  std::vector<std::string> command{StageDir() + "/bin/FlashetCmd"};
  command.insert(command.end(), words.begin(), words.end());
  const ChildRun run = RunChild(command, ChildOutput::kKept);
  if (run.exit_code != 0) throw std::runtime_error("FlashetCmd failed:\n" + run.output);
  return run.wall_seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (!flashet::test::PostgresServer::Binaries()) {
    std::printf("skipped: the PostgreSQL server is not installed\n");
    return 0;
  }
  try {
    flashet::test::TempDir folder("store-cost-bench");
    const std::string chip = folder.file("chip");
    const std::string image = folder.file("image.hex");
    ::setenv("FLASHET_LIBPATH", (StageDir() + "/lib/flashet-sim/").c_str(), 1);
    ::setenv("FLASHET_SIM_CHIP", chip.c_str(), 1);
    ::setenv("FLASHET_REGISTRY_DIR", folder.file("registry").c_str(), 1);
    ::setenv("XDG_STATE_HOME", folder.file("state").c_str(), 1);
    ::setenv("FLASHET_STATION", "bench-1", 1);

    flashet::TVTXHexFile firmware;
    std::mt19937 random(328);
    for (int64_t address = 0; address < 0x8000; ++address) {
      firmware.SetByte(static_cast<uint8_t>(random() & 0xFF), address);
    }
    firmware.SaveToFile(image);
    Sim({"create", chip, "--device", "ATmega328P"});
    Sim({"fault", chip, "--timing", "usb"});

    flashet::test::PostgresServer server;
    if (!flashet::OpenPostgresStore(server.conninfo(), kProduct, folder.file("spool.csv"))
             ->CreateCounter(1, 0xFFFFFFFF)) {
      throw std::runtime_error("the counter exists already");
    }
    const std::string log = folder.file("production.csv");
    const auto numbered = [&](const std::string& number) {
      return std::vector<std::string>{"-f", image, "-w", "100", "-n", number, "--log", log};
    };
    const std::vector<std::string> embedded = numbered("next");
    std::vector<std::string> database = embedded;
    database.insert(database.end(), {"--store", server.conninfo(), "--product", kProduct});

    // One untimed run of each first: it starts the account's counter (which holds no number yet),
    // and both meet warm caches from then on.
    Program(numbered("1"));
    Program(database);

    std::vector<double> embedded_walls;
    std::vector<double> database_walls;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      double embedded_wall = 0;
      double database_wall = 0;
      if (round % 2 == 0) {
        embedded_wall = Program(embedded);
        database_wall = Program(database);
      } else {
        database_wall = Program(database);
        embedded_wall = Program(embedded);
      }
      embedded_walls.push_back(embedded_wall);
      database_walls.push_back(database_wall);
      ratios.push_back(database_wall / embedded_wall);
      std::printf("round %d: embedded %.3f s, database %.3f s, ratio %.4f\n", round + 1,
                  embedded_wall, database_wall, ratios.back());
    }
    const double ratio = Median(ratios);
    std::printf("median wall per chip: embedded %.3f s, database %.3f s (ratio of the medians %.4fx)\n",
                Median(embedded_walls), Median(database_walls),
                Median(database_walls) / Median(embedded_walls));
    std::printf("database / embedded (median of %d paired rounds): %.4fx, goal <= %.2fx: %s\n",
                rounds, ratio, kGoal, ratio <= kGoal ? "met" : "missed");
    std::printf("rows in the database: %s", server.Query("SELECT count(*) FROM flashet_run").c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "store_cost_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
