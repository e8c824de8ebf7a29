// The flash and EEPROM panels as a user works them: files typed or chosen, the buttons pressed,
// the virtual chip and the saved files checked afterwards; file errors shown in a box with the
// window usable again; the progress window while a transfer runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "core/device_database.h"
#include "core/link.h"
#include "gui/progress_form.h"
#include "gui/qt_dialogs.h"
#include "platform/error.h"
#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;


class MemoryOperationsTest : public MemoryWindowTest {
 protected:
  // The error text the image itself gives for `path`.
  static QString LoadError(const std::string& path) {
    // The expected text is taken from the image class itself, so the tests hold the window to
    // passing the message on unchanged, not to a certain wording. The file must be in the state it
    // was in at the click. A file that loads gives no text to expect, so it fails the test.
    try {
      TVTXHexFile image;
      image.LoadFromFile(path);
    } catch (const Error& error) {
      return QString::fromUtf8(error.what());
    }
    ADD_FAILURE() << path << " loads without an error";
    return {};
  }
  int BlockReads(uint8_t command) { return chip_.CountRequests(command); }
};

constexpr uint8_t kReadFlash = CMD_READ_FLASH;
constexpr uint8_t kReadEEPROM = CMD_READ_EEPROM;
constexpr uint8_t kWriteEEPROM = CMD_WRITE_EEPROM;

TEST_F(MemoryOperationsTest, WritesAndVerifiesFirmwareIntoBothMemoriesAndReadsThemBackIntoNewFiles) {
  TypeInto("EdFlashFile", QString::fromStdString(Firmware("atmega328p_blink.hex")));
  TypeInto("EdEEPROMFile", QString::fromStdString(Firmware("atmega328p_blink.eep.hex")));
  SetChecked("CBVerifyFlashAfterProgramming", true);
  SetChecked("CBVerifyEEPROM", true);

  Click("BtnWriteFlash");
  EXPECT_EQ(LoggedColour("Flash memory verification succeded."), kGreen);
  Click("BtnWriteEEPROM");
  EXPECT_EQ(LoggedColour("EEPROM memory verification succeded."), kGreen);
  ExpectWindowBackInUse();
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());

  const auto flash_file = LoadHex(Firmware("atmega328p_blink.hex"));
  const auto eeprom_file = LoadHex(Firmware("atmega328p_blink.eep.hex"));
  EXPECT_EQ(FirstDifference(*chip_.Flash(), *flash_file), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *eeprom_file), std::nullopt);

  // The answers are used up in order, so the flash path comes first because btnReadFlash is
  // clicked first. Both must be there before the clicks, as each button asks for its file while
  // the click is handled.
  dialogs_->file_answers = {QString::fromStdString(Scratch("flash-back.hex")),
                            QString::fromStdString(Scratch("eeprom-back.hex"))};
  Click("btnReadFlash");
  Click("BtnReadEEPROM");
  ExpectWindowBackInUse();
  ASSERT_EQ(dialogs_->file_requests.size(), 2U);
  for (const gui::FileDialogRequest& request : dialogs_->file_requests) {
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.default_suffix, "hex");
  }
  EXPECT_EQ(dialogs_->file_requests[0].filter, "Intel hex|*.hex|Wszystkie pliki|*.*");
  // avr-gcc names its EEPROM output .eep: the EEPROM dialog opens on .eep and .hex together.
  EXPECT_EQ(dialogs_->file_requests[1].filter, "EEPROM Intel hex|*.eep;*.hex|Wszystkie pliki|*.*");
  const auto flash_back = LoadHex(Scratch("flash-back.hex"));
  const auto eeprom_back = LoadHex(Scratch("eeprom-back.hex"));
  EXPECT_EQ(flash_back->GetSize(), 32768);  // the whole memory
  EXPECT_EQ(eeprom_back->GetSize(), 1024);
  EXPECT_EQ(FirstDifference(*flash_back, *flash_file), std::nullopt);
  EXPECT_EQ(FirstDifference(*eeprom_back, *eeprom_file), std::nullopt);
}

TEST_F(MemoryOperationsTest, TheProgressWindowShowsEachPhaseOverTheDisabledWindowAndGoesAfterwards) {
  // A block holds 32 bytes: 93 blocks cover 2976 of the 3000 bytes, and the 24 left over need one
  // more, which gives the 94 steps expected of the bar below.
  const auto image = PatternImage(3000);
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*image, "pattern.hex")));
  SetChecked("CBVerifyFlashAfterProgramming", true);
  chip_.Fault("--timing", "usb");  // long enough for the window to be seen a few times
  // The watcher has to be there before the click, since Click() returns after the whole operation.
  // It samples the progress window while the transfer runs; the verification, which reads flash
  // back, shows as the second text.
  ProgressWatcher watcher(window());
  watcher.PictureWhenShowing("Writing flash...");
  Click("BtnWriteFlash");
  ExpectWindowBackInUse();
  EXPECT_TRUE(Logged("Flash memory verification succeded."));

  ASSERT_FALSE(watcher.samples().empty()) << "no progress window while the transfer ran";
  EXPECT_THAT(watcher.Texts(), ElementsAre("Writing flash...", "Reading flash..."));
  const QRect main_frame = window().frameGeometry();
  for (const ProgressSample& sample : watcher.samples()) {
    EXPECT_FALSE(sample.main_window_enabled);
    EXPECT_TRUE(sample.bar_visible);
    EXPECT_EQ(sample.geometry.size(), QSize(361, 162));
    EXPECT_LE((sample.geometry.center() - main_frame.center()).manhattanLength(), 2);
    EXPECT_TRUE(sample.flags.testFlag(Qt::FramelessWindowHint));
  }
  // The write fills the bar block by block: 3000 bytes are 94 blocks.
  EXPECT_EQ(watcher.samples().front().bar_maximum, 94);

  ASSERT_FALSE(watcher.picture().isNull());
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(watcher.picture().save(folder + "/progress-window.png"));
  // The picture is counted in device pixels: at a ratio of 2 a window of 361 by 162 gives 722 by
  // 324. Comparing with the plain size would fail on a scaled screen.
  EXPECT_EQ(watcher.picture().size(), QSize(361, 162) * watcher.picture().devicePixelRatio());
}

TEST_F(MemoryOperationsTest, VerifyReadsTheFileRoundedUpToWholeBlocksAndNamesTheFirstDifference) {
  // 33 bytes do not fit into one block of 32, so two are read and 64 bytes are compared. The 31
  // bytes past the file's end are held against 0xFF, which is why 0x12 at address 40 (0x28) is
  // reported further down although the file has no byte there. SetByte() takes the value first,
  // then the address.
  const auto file = PatternImage(33);
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*file, "33-bytes.hex")));
  chip_.LoadFlash(*file);
  chip_.StartTrace();
  Click("BtnVerifyFlash");
  EXPECT_EQ(BlockReads(kReadFlash), 2);  // 64 bytes
  EXPECT_EQ(LoggedColour("Flash memory verification succeded."), kGreen);

  // Byte 40 lies beyond the file but inside the bytes read: it must still be blank.
  auto chip_content = PatternImage(33);
  chip_content->SetByte(0x12, 40);
  chip_.LoadFlash(*chip_content);
  Click("BtnVerifyFlash");
  EXPECT_EQ(LoggedColour("Flash memory content (0x12) differs from file content (0xFF) at address 0x28."), kRed);

  // This test does not write the chip's EEPROM, so it reads 0xFF. Setting byte 0 to 0x3C puts the
  // first difference at address 0, whatever the pattern holds there. Two blocks cover 64 of the 70
  // bytes, so three are read, and the difference at the very start does not cut the reading short.
  auto eeprom_file = PatternImage(70, 7);
  eeprom_file->SetByte(0x3C, 0);
  TypeInto("EdEEPROMFile", QString::fromStdString(SaveImage(*eeprom_file, "eeprom.hex")));
  chip_.StartTrace();
  Click("BtnVerifyEEPROM");
  EXPECT_EQ(BlockReads(kReadEEPROM), 3);  // 70 bytes, in whole blocks
  EXPECT_EQ(LoggedColour("EEPROM memory content (0xFF) differs from file content (0x3C) at address 0x0."), kRed);
  ExpectWindowBackInUse();
}

TEST_F(MemoryOperationsTest, AMismatchAfterWritingNamesTheFirstDifferingAddress) {
  // Flash is written without erasing: bits already programmed stay 0, so the chip differs.
  auto old_content = std::make_unique<TVTXHexFile>();
  // Programming can clear bits but not set them: 0x00 & 0x5A = 0x00, so the old byte stays. The
  // lower addresses are blank in the old content and take the file's bytes, which makes 0x1A3 the
  // first address that differs. With the erase switched on below, the same write verifies.
  old_content->SetByte(0x00, 0x1A3);
  chip_.LoadFlash(*old_content);
  auto file = PatternImage(512);
  file->SetByte(0x5A, 0x1A3);
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*file, "pattern.hex")));
  SetChecked("CBEraseFlashBeforeProgramming", false);
  SetChecked("CBVerifyFlashAfterProgramming", true);
  Click("BtnWriteFlash");
  EXPECT_EQ(LoggedColour("Flash memory content (0x00) differs from file content (0x5A) at address 0x1A3."), kRed);

  SetChecked("CBEraseFlashBeforeProgramming", true);
  Click("BtnWriteFlash");
  EXPECT_EQ(LoggedColour("Flash memory verification succeded."), kGreen);
  EXPECT_EQ(FirstDifference(*chip_.Flash(), *file), std::nullopt);
}

struct BadFileCase {
  std::string name;
  std::string content;  // empty: the file does not exist
  const char* button;
  const char* edit;
};

class MemoryFileErrorTest : public MemoryOperationsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(MemoryFileErrorTest, ShowsTheFilesErrorAndLeavesTheWindowInUse) {
  const BadFileCase& bad = GetParam();
  const std::string path = Scratch(bad.name + ".hex");
  if (!bad.content.empty()) {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(bad.content.c_str(), file);
    std::fclose(file);
  }
  TypeInto(bad.edit, QString::fromStdString(path));
  chip_.StartTrace();
  Click(bad.button);
  // One box with the loader's own text, and no memory request in the trace: the file has to load
  // completely before the chip is touched, or an error in its last line would leave a half-written
  // memory.
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(LoadError(path)));
  ExpectWindowBackInUse();
  // Nothing reached the chip's memories.
  EXPECT_EQ(chip_.CountRequests(kWriteEEPROM), 0);
  EXPECT_EQ(chip_.CountRequests(CMD_LOAD_FLASH_PAGE), 0);
  EXPECT_EQ(chip_.CountRequests(kReadFlash) + chip_.CountRequests(kReadEEPROM), 0);
}

// The capacity case is well-formed Intel HEX. Its first record sets the upper half of the address
// to 0x000A, so the single byte after it belongs to address 0xA0000, or 655360. LoadError() meets
// the error without using a chip, so the limit is the image's own and not the 32768 bytes of this
// chip's flash.
INSTANTIATE_TEST_SUITE_P(
    Files, MemoryFileErrorTest,
    ::testing::Values(BadFileCase{"missing_flash_write", "", "BtnWriteFlash", "EdFlashFile"},
                      BadFileCase{"missing_flash_verify", "", "BtnVerifyFlash", "EdFlashFile"},
                      BadFileCase{"bad_line_eeprom_write", ":0400000001020304F1\n:nonsense\n", "BtnWriteEEPROM",
                                  "EdEEPROMFile"},
                      BadFileCase{"beyond_capacity_flash_write", ":02000004000AF0\n:0100000000FF\n:00000001FF\n",
                                  "BtnWriteFlash", "EdFlashFile"},
                      BadFileCase{"missing_eeprom_verify", "", "BtnVerifyEEPROM", "EdEEPROMFile"}),
    NameOfCase());

TEST_F(MemoryOperationsTest, AnEEPROMWriteWithoutFileOrSerialNumberAsksForAFile) {
  TypeInto("EdEEPROMFile", "   ");
  chip_.StartTrace();
  Click("BtnWriteEEPROM");
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("No file selected."));
  EXPECT_THAT(chip_.TraceLines(), IsEmpty());
  ExpectWindowBackInUse();
}

TEST_F(MemoryOperationsTest, TheFileEditsShowWhetherTheFileExistsAndMarkTheProject) {
  window().ShowProjectInCaption("job.fpr");
  auto* edit = Find<QLineEdit>("EdFlashFile");
  const std::string existing = Firmware("atmega328p_blink.hex");
  // The added "x" makes a path that does not exist and the Backspace gives the existing one back,
  // so the colour has to follow each change of the text and not wait until the focus leaves the
  // edit.
  TypeInto("EdFlashFile", QString::fromStdString(existing) + "x");
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(225, 100, 100));
  EXPECT_TRUE(window().windowTitle().endsWith("job.fpr*"));
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
  TypeInto("EdEEPROMFile", QString::fromStdString(Scratch("none.eep")));
  EXPECT_EQ(Find<QLineEdit>("EdEEPROMFile")->palette().color(QPalette::Text), QColor(225, 100, 100));
}

// avr-gcc's ELF file in both edits: flash and EEPROM get what avr-objcopy's HEX files hold.
TEST_F(MemoryOperationsTest, WritesAndVerifiesBothMemoriesFromOneElfFile) {
  // Both edits hold the same path, so each button has to take its own memory's part out of the one
  // file. Mixing them up would show in the comparison at the end, which uses the separate HEX
  // files as the reference.
  const QString elf = QString::fromStdString(Firmware("atmega328p_blink.elf"));
  TypeInto("EdFlashFile", elf);
  TypeInto("EdEEPROMFile", elf);
  SetChecked("CBVerifyFlashAfterProgramming", true);
  SetChecked("CBVerifyEEPROM", true);

  Click("BtnWriteFlash");
  EXPECT_EQ(LoggedColour("Flash memory verification succeded."), kGreen);
  Click("BtnWriteEEPROM");
  EXPECT_EQ(LoggedColour("EEPROM memory verification succeded."), kGreen);
  ExpectWindowBackInUse();
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_EQ(FirstDifference(*chip_.Flash(), *LoadHex(Firmware("atmega328p_blink.hex"))), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *LoadHex(Firmware("atmega328p_blink.eep.hex"))),
            std::nullopt);
}

TEST_F(MemoryOperationsTest, TheFileButtonsOfferHexFilesAndPutTheChoiceIntoTheEdit) {
  // The three answers go to the three clicks in order, and an empty one stands for a cancelled
  // dialog. The paths need not exist, since the scripted dialogs return them as given.
  dialogs_->file_answers = {"/tmp/chosen.hex", "/tmp/chosen.eep", ""};
  Click("BtnSelectFlashFile");
  Click("BtnSelectEEPROMFile");
  Click("BtnSelectEEPROMFile");  // cancelled: the edit keeps its text
  ASSERT_EQ(dialogs_->file_requests.size(), 3U);
  EXPECT_EQ(dialogs_->file_requests[0].filter, "Intel hex|*.hex|AVR ELF|*.elf|Wszystkie pliki|*.*");
  EXPECT_EQ(dialogs_->file_requests[1].filter, "EEPROM Intel hex|*.eep;*.hex|AVR ELF|*.elf|Wszystkie pliki|*.*");
  // The first filter, the one Qt's dialog opens on, shows both patterns.
  EXPECT_TRUE(gui::QtNameFilters(dialogs_->file_requests[1].filter).startsWith("EEPROM Intel hex (*.eep *.hex);;"))
      << gui::QtNameFilters(dialogs_->file_requests[1].filter).toStdString();
  for (const gui::FileDialogRequest& request : dialogs_->file_requests) {
    EXPECT_FALSE(request.save);
    EXPECT_TRUE(request.must_exist);
  }
  EXPECT_EQ(Find<QLineEdit>("EdFlashFile")->text(), "/tmp/chosen.hex");
  EXPECT_EQ(Find<QLineEdit>("EdEEPROMFile")->text(), "/tmp/chosen.eep");
}

TEST_F(MemoryOperationsTest, F8ErasesTheChipAtOnceWithoutAQuestion) {
  // The chip gets content first, or a key that did nothing would leave it blank just the same. An
  // image with no bytes serves as the blank chip to compare with.
  chip_.LoadFlash(*PatternImage(300));
  PressKey(Qt::Key_F8);
  EXPECT_TRUE(Logged("Chip erased."));
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_EQ(FirstDifference(*chip_.Flash(), TVTXHexFile()), std::nullopt);
  ExpectWindowBackInUse();
}

}  // namespace
}  // namespace flashet::test
