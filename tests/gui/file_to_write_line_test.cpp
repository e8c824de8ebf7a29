// The line a write logs before it starts: the file, its size and the first 8 hex digits of its
// SHA-256, computed here independently with Qt's hash.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

class FileToWriteLineTest : public MemoryWindowTest {
 protected:
  static QString ExpectedLine(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    const QString digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(8);
    return QString("File %1: %2 bytes, SHA-256 %3.").arg(path).arg(bytes.size()).arg(digest);
  }
};

TEST_F(FileToWriteLineTest, EachWriteNamesItsFileSizeAndDigestBeforeItsTransfer) {
  const QString flash = QString::fromStdString(Firmware("atmega328p_blink.hex"));
  const QString eeprom = QString::fromStdString(Firmware("atmega328p_blink.eep.hex"));
  TypeInto("EdFlashFile", flash);
  TypeInto("EdEEPROMFile", eeprom);
  Click("BtnWriteFlash");
  Click("BtnWriteEEPROM");
  const std::vector<QString> lines = LogTexts(window());
  const auto index = [&](const QString& text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
  const auto starting = [&](const QString& prefix) {
    return std::find_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(prefix); }) -
           lines.begin();
  };
  const auto flash_line = index(ExpectedLine(flash));
  const auto eeprom_line = index(ExpectedLine(eeprom));
  ASSERT_LT(flash_line, static_cast<long>(lines.size())) << ExpectedLine(flash).toStdString();
  ASSERT_LT(eeprom_line, static_cast<long>(lines.size())) << ExpectedLine(eeprom).toStdString();
  EXPECT_LT(flash_line, starting("Writing Flash")) << "the line comes before the write";
  EXPECT_LT(eeprom_line, starting("Writing EEPROM"));
  EXPECT_EQ(LoggedColour(ExpectedLine(flash)), QColor(Qt::black));
}

// A file that cannot be read gets no line: the load's own error is what the user reads.
TEST_F(FileToWriteLineTest, AMissingFileGetsNoLine) {
  TypeInto("EdFlashFile", QString::fromStdString(Scratch("missing.hex")));
  Click("BtnWriteFlash");
  for (const QString& line : LogTexts(window())) EXPECT_FALSE(line.contains("SHA-256")) << line.toStdString();
}

}  // namespace
}  // namespace flashet::test
