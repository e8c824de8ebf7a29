// FlashetCmd --log: the staged program on virtual chips appends production records that an
// independent CSV reader takes whole: one per run, successful or failed; from four processes
// at once, four whole records; and a record that cannot be written never ends a run with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/production/account_counter.h"
#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

TEST(ProductionLog, ASuccessfulAndAFailedRunEachLeaveOneRecord) {
  VirtualChip chip("ATtiny85");
  const std::string firmware = Firmware("attiny85_blink.hex");
  const std::string log = chip.file("production.csv");

  const ProcessResult ok = chip.RunCmd({"-f", firmware, "-w", "100", "-n", "12AB", "--log", log});
  ASSERT_EQ(ok.exit_code, 0) << ok.out << ok.err;
  chip.Fault("--no-chip");
  const ProcessResult failed = chip.RunCmd({"-f", firmware, "--log", log});
  ASSERT_EQ(failed.exit_code, 1) << failed.out << failed.err;

  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 2U);
  const std::regex iso_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  for (const RecordRow& row : rows) {
    EXPECT_TRUE(std::regex_match(row.at("time"), iso_time)) << row.at("time");
    EXPECT_EQ(row.at("program"), "FlashetCmd");
    // Unset FLASHET_PROGRAMMER: the first programmer listed, by its serial number.
    EXPECT_EQ(row.at("programmer"), std::filesystem::path(chip.folder()).filename().string());
    EXPECT_EQ(row.at("operations"), "erase+flash+verify");
    EXPECT_EQ(row.at("flash_file"), firmware);
    EXPECT_EQ(row.at("flash_sha256"), Sha256SumOf(firmware));
    EXPECT_EQ(row.at("eeprom_file"), "");
    EXPECT_EQ(row.at("eeprom_sha256"), "");
    EXPECT_GE(std::stod(row.at("seconds")), 0.0);
  }
  EXPECT_EQ(rows[0].at("device"), "ATtiny85");
  EXPECT_EQ(rows[0].at("signature"), "1E930B");
  EXPECT_EQ(rows[0].at("serial_number"), "000012AB");
  EXPECT_EQ(rows[0].at("result"), "ok");
  EXPECT_EQ(rows[0].at("message"), "");

  EXPECT_EQ(rows[1].at("device"), "");
  EXPECT_EQ(rows[1].at("signature"), "");
  EXPECT_EQ(rows[1].at("serial_number"), "");
  EXPECT_EQ(rows[1].at("result"), "failed");
  EXPECT_EQ(rows[1].at("message"), "Entering programming mode failed.");
}

// A message holding the CSV's own characters comes back whole: the file name of a file that
// cannot be loaded carries a comma and a quote, the error text names it.
TEST(ProductionLog, FieldsWithCommasAndQuotesComeBackWhole) {
  VirtualChip chip("ATtiny85");
  const std::string log = chip.file("production.csv");
  const std::string missing = chip.file("fw, \"new\".hex");
  const ProcessResult run = chip.RunCmd({"-f", missing, "--log", log});
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("flash_file"), missing);
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_NE(rows[0].at("message").find(missing), std::string::npos) << rows[0].at("message");
  EXPECT_NE(run.err.find(rows[0].at("message")), std::string::npos) << run.err;
}

// The four draw their numbers from the account's counter at once: four numbers, none twice.
TEST(ProductionLog, FourProcessesOnFourChipsLeaveFourWholeRecords) {
  RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey).WriteString(kAccountCounterValue, "00001000");
  TempDir shared;
  const std::string log = shared.file("bench.csv");
  const std::string firmware = Firmware("attiny85_blink.hex");
  std::vector<std::unique_ptr<VirtualChip>> chips;
  for (int i = 0; i < 4; ++i) chips.push_back(std::make_unique<VirtualChip>("ATtiny85"));
  std::vector<ProcessResult> results(chips.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < chips.size(); ++i) {
    runs.emplace_back([&, i] {
      EnvironmentChanges environment = chips[i]->Environment();
      environment["FLASHET_PROGRAMMER"] = chips[i]->folder();
      results[i] = RunProcess(StagedProgram("FlashetCmd"),
                              {"-f", firmware, "-w", "100", "-n", "next", "--log", log},
                              environment);
    });
  }
  for (std::thread& run : runs) run.join();
  std::set<std::string> expected_programmers;
  std::set<std::string> expected_serials;
  for (size_t i = 0; i < chips.size(); ++i) {
    EXPECT_EQ(results[i].exit_code, 0) << results[i].out << results[i].err;
    expected_programmers.insert(chips[i]->folder());
    expected_serials.insert("0000" + std::to_string(1000 + i));
  }

  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 4U);
  std::set<std::string> programmers;
  std::set<std::string> serials;
  for (const RecordRow& row : rows) {
    programmers.insert(row.at("programmer"));
    serials.insert(row.at("serial_number"));
    EXPECT_EQ(row.at("result"), "ok");
  }
  EXPECT_EQ(programmers, expected_programmers);
  EXPECT_EQ(serials, expected_serials);
}

TEST(ProductionLog, ARecordThatCannotBeWrittenIsReportedAndTheRunDoesNotEndWithZero) {
  struct Case {
    const char* name;
    std::string log;
    int exit_code;
    bool chip_touched;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Checked before the chip is touched: nothing is programmed without its record.
      {"folder missing", "/nonexistent-flashet-folder/log.csv", 1, false,
       "Production record could not be written to '/nonexistent-flashet-folder/log.csv': No "
       "such file or directory."},
      // Opens, but the write fails at the end of a run that programmed the chip.
      {"disk full", "/dev/full", 2, true,
       "Production record could not be written to '/dev/full': No space left on device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualChip chip("ATtiny85");
    chip.StartTrace();
    const ProcessResult run = chip.RunCmd({"-f", Firmware("attiny85_blink.hex"), "--log", c.log});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.err, c.error)) << run.err;
    EXPECT_EQ(chip.Requests().empty(), !c.chip_touched);
  }
}

TEST(ProductionLog, HelpShowsTheProductionLineOptionsAndTheUsageTextStaysAsItWas) {
  TempDir empty_install;
  const EnvironmentChanges environment = {{"FLASHET_LIBPATH", empty_install.path().string()}};
  const ProcessResult help = RunCmdWith({"--help"}, environment);
  EXPECT_EQ(help.exit_code, 0);
  for (const char* line :
       {"Production line:",
        "  --log <FileName>           Append one production record (CSV: time,",
        "  --each-chip                Program chip after chip: wait for a chip,"}) {
    EXPECT_TRUE(HasLine(help.out, line)) << line;
  }
  VirtualChip chip("ATtiny85");
  const ProcessResult usage = chip.RunCmd({});
  EXPECT_FALSE(HasLine(usage.out, "Production line:")) << "the classic usage text is unchanged";
}

}  // namespace
}  // namespace flashet::test
