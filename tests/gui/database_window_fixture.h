#pragma once
// Windows of a line's stations on one PostgreSQL database of the test's own (skipped where the
// server is not installed): each window on its own virtual ATmega328P, with the serial number
// on (four bytes at EEPROM 0x10, restored from the account's settings), identified so that
// Write all writes the chip's own fuse and lock bytes back. The database has product "board"
// counting from 0x100; the settings name it only when a case says so. A station's name is
// given to its window's operations only, as each PC of a line has its own.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_form.h"
#include "tests/gui/support/scripted_dialogs.h"
#include "tests/production_store/postgres_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

class QLabel;

namespace flashet::test {

inline constexpr int64_t kDatabaseWindowNumberAddress = 0x10;
inline constexpr const char* kDatabaseWindowProduct = "board";

// A station's window on its own chip.
struct Station {
  explicit Station(std::string station_name) : name(std::move(station_name)) {}
  std::string name;
  VirtualChip chip{"ATmega328P"};
  std::shared_ptr<DialogScript> dialogs = std::make_shared<DialogScript>();
  std::unique_ptr<gui::TForm1> window;
};

class DatabaseWindowTest : public ::testing::Test {
 protected:
  DatabaseWindowTest();
  void SetUp() override;

  // The settings name the database (and the product) as the store of every window.
  void NameTheDatabase() const;
  // The settings name no database: the account's counter serves.
  void ForgetTheDatabase() const;
  // The database as its store describes it (what messages name it by).
  std::string DatabaseDescription() const;

  void Open(Station& station);
  // The user comes back to this window from another one.
  void ComeBackTo(Station& station);
  static void Activate(Station& station);
  // "Write all" pressed in this window, on its chip, as its station: the number the chip holds.
  uint32_t WriteAll(Station& station);
  static void Close(Station& station);
  static QLabel& SourceLine(Station& station);
  // A picture of the window under build/screenshots/, for review.
  static void SaveScreenshot(Station& station, const QString& name);

  std::unique_ptr<PostgresServer> server_;
  TempDir state_{"database-window-state"};
  ScopedEnv libpath_{"FLASHET_LIBPATH", SimLibPath()};
  ScopedEnv spool_{"XDG_STATE_HOME", state_.path().string()};
  Station a_{"station-a"};
  Station b_{"station-b"};
};

}  // namespace flashet::test
