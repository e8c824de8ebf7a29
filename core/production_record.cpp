#include "core/production_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/production_record_text.h"
#include "core/link.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/sha256.h"
#include "transport/programmer_choice.h"

namespace flashet {
namespace {

std::string RecordError(const std::string& file_name, int error) {
  return "Production record could not be written to '" + file_name +
         "': " + std::strerror(error) + ".";
}

// The first programmer that names itself: by its serial number, else by its device path.
std::string FirstNamed(const std::vector<ListedProgrammer>& programmers) {
  for (const ListedProgrammer& programmer : programmers) {
    if (!programmer.serial_number.empty()) return programmer.serial_number;
    if (!programmer.device_path.empty()) return programmer.device_path;
  }
  return "";
}

}  // namespace

const std::string& ProductionRecordHeader() {
  static const std::string header =
      "time,program,programmer,device,signature,operations,flash_file,flash_sha256,eeprom_file,"
      "eeprom_sha256,serial_number,result,message,seconds\r\n";
  return header;
}

std::string FormatProductionRecord(const ProductionRecord& record) {
  std::string serial;
  if (record.serial_number) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", record.serial_digits, *record.serial_number);
    serial = text;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", record.seconds);
  const std::vector<std::string> fields = {
      RecordTimeText(record.time),  record.program,       record.programmer,  record.device,
      record.signature,      JoinedOperations(record.operations), record.flash_file, record.flash_sha256,
      record.eeprom_file,    record.eeprom_sha256, serial,             record.ok ? "ok" : "failed",
      record.message,        seconds};
  // An empty first field alone would make a blank line; the time is never empty.
  return CsvLine(fields);
}

std::string Sha256Hex(const void* data, size_t size) {
  Sha256 digest;
  digest.Update(data, size);
  return digest.FinishHex();
}

std::string FileSha256(const std::string& file_name) {
  const FileDescriptor file(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC));
  const auto fail = [&](int error) {
    return Error("Cannot read file '" + file_name + "': " + std::strerror(error) + ".");
  };
  if (!file.valid()) throw fail(errno);
  Sha256 digest;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    if (got == 0) break;
    digest.Update(buffer.data(), static_cast<size_t>(got));
  }
  return digest.FinishHex();
}

std::string FileSha256OrEmpty(const std::string& file_name) {
  try {
    return FileSha256(file_name);
  } catch (const Error&) {
    return "";
  }
}

void AppendProductionRecord(const std::string& file_name, const ProductionRecord& record) {
  const std::string line = FormatProductionRecord(record);
  const FileDescriptor file(
      ::open(file_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file.valid()) throw Error(RecordError(file_name, errno));
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw Error(RecordError(file_name, errno));
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw Error(RecordError(file_name, errno));
  // Under the lock, so that of two processes starting a file only one writes the header.
  const std::string text = status.st_size == 0 ? ProductionRecordHeader() + line : line;
  if (const int error = WriteWhole(file.get(), text); error != 0) {
    throw Error(RecordError(file_name, error));
  }
}

std::string ProgrammerForRecord() {
  if (const std::optional<std::string> wanted = WantedProgrammer()) return *wanted;
  try {
    // Without an operation's claim: the column only names the programmer, which is no reason to
    // log the busy message, and the listing leaves an open programmer as it is.
    return FirstNamed(TransportBinding::ListProgrammers(
        TransportLibraryPath(), kProgrammerVendorId, kProgrammerProductId));
  } catch (const Error&) {
    return "";  // a transport that cannot list: the record leaves the column empty
  }
}

}  // namespace flashet
