/*
 * Builds one log line from a file's path, its size and the start of its SHA-256, and sends it to
 * the core's message sink. An empty digest means no line, and nothing is logged.
 */
#include "gui/file_to_write_line.h"

#include <QFileInfo>
#include <string>

#include "core/message.h"
#include "core/production_record.h"

namespace flashet::gui {
namespace {

constexpr int kDigestDigitsShown = 8;

}  // namespace

std::optional<QString> FileToWriteLine(const QString& path) {
  const std::string digest = FileSha256OrEmpty(path.toStdString());
  if (digest.empty()) return std::nullopt;
  return QString("File %1: %2 bytes, SHA-256 %3.")
      .arg(path)
      .arg(QFileInfo(path).size())
      .arg(QString::fromStdString(digest.substr(0, kDigestDigitsShown)));
}

void LogFileToWrite(const QString& path) {
  if (const std::optional<QString> line = FileToWriteLine(path)) Message(line->toStdString(), kMessagePlain);
}

}  // namespace flashet::gui
