// QuickWriteFlash's production record: with the window's "ProductionLog" naming a file, each call
// that reaches the write appends one record of program FlashetLib, ok or failed; a call that
// never gets there (a device the database lacks) appends none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/production_log.h"
#include "gui/reg_settings.h"
#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

ProcessResult QuickWriteInChild(const VirtualChip& chip, const std::string& file,
                         const std::string& device) {
  EnvironmentChanges environment = chip.Environment();
  environment["QT_QPA_PLATFORM"] = "offscreen";
  environment["FLASHET_HEADLESS"] = "1";
  return RunProcess(FLASHET_LIB_C_HOST,
                    {SimLibPath() + "FlashetLib.so", "quick-write", file, device, "1", "1"},
                    environment);
}

TEST(LibQuickWriteRecord, EachWriteLeavesOneRecord) {
  const VirtualChip chip("ATmega328P");
  // The host inherits this process's settings store.
  const ScopedEnv registry("FLASHET_REGISTRY_DIR", chip.file("registry"));
  const std::string log = chip.file("production.csv");
  RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey)
      .WriteString(gui::kProductionLogValue, log);
  const std::string firmware = Firmware("atmega328p_blink.hex");

  EXPECT_EQ(QuickWriteInChild(chip, firmware, "ATmega328P").exit_code, 0);
  EXPECT_EQ(QuickWriteInChild(chip, firmware, "ATmega9999").exit_code, 0);  // no write, no record
  chip.Fault("--no-programmer");
  EXPECT_EQ(QuickWriteInChild(chip, firmware, "ATmega328P").exit_code, 0);

  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 2U);
  for (const RecordRow& row : rows) {
    EXPECT_EQ(row.at("program"), "FlashetLib");
    EXPECT_EQ(row.at("device"), "ATmega328P");
    EXPECT_EQ(row.at("flash_file"), firmware);
    EXPECT_EQ(row.at("flash_sha256"), Sha256SumOf(firmware));
  }
  EXPECT_EQ(rows[0].at("result"), "ok");
  EXPECT_EQ(rows[0].at("message"), "");
  EXPECT_EQ(rows[1].at("result"), "failed");
  EXPECT_EQ(rows[1].at("message"), "Programmer not found!");
}

}  // namespace
}  // namespace flashet::test
