#pragma once
// The log line that names a file just before it is written into a chip, so a bench can tell
// afterwards which firmware went in:
//   File /path/blink.hex: 1234 bytes, SHA-256 1a2b3c4d.
// (the first 8 hex digits of the file's SHA-256). A file that cannot be read gets no line: its
// load, which follows, stops the write with the file's own error.
#include <QString>
#include <optional>

namespace flashet::gui {

std::optional<QString> FileToWriteLine(const QString& path);
// The line, in black, through the core's message sink (the window's log).
void LogFileToWrite(const QString& path);

}  // namespace flashet::gui
