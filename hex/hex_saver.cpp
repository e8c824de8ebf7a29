// Writing the image as an Intel HEX file.
#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "hex/hex_digits.h"
#include "hex/vtx_hex_file.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

namespace flashet {
namespace {

constexpr int64_t kBytesPerRecord = 16;
constexpr size_t kDataLineLength = 1 + 2 + 4 + 2 + 2 * kBytesPerRecord + 2 + 2;  // CR LF
constexpr size_t kBankLineLength = 1 + 2 + 4 + 2 + 4 + 2 + 2;
constexpr std::string_view kEndLine = ":00000001FF\r\n";

// The two upper-case digits of every byte value, so each byte costs one two-character copy.
constexpr std::array<std::array<char, 2>, 256> MakeDigitPairs() {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  for (unsigned byte = 0; byte < 256; ++byte) pairs[byte] = {kDigits[byte >> 4], kDigits[byte & 0xFu]};
  return pairs;
}
constexpr std::array<std::array<char, 2>, 256> kDigitPairs = MakeDigitPairs();

char* PutByte(char* out, unsigned byte) {
  std::memcpy(out, kDigitPairs[byte & 0xFFu].data(), 2);
  return out + 2;
}

// Writes ':' + count + address + type + data + checksum + CR LF at `out`; returns its end.
char* PutRecord(char* out, unsigned type, unsigned address, const uint8_t* data, size_t count) {
  unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFFu) + type;
  *out++ = ':';
  out = PutByte(out, static_cast<unsigned>(count));
  out = PutByte(out, address >> 8);
  out = PutByte(out, address & 0xFFu);
  out = PutByte(out, type);
  for (size_t i = 0; i < count; ++i) {
    out = PutByte(out, data[i]);
    sum += data[i];
  }
  out = PutByte(out, (0x100u - (sum & 0xFFu)) & 0xFFu);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

std::string CannotSaveText(const std::string& file_name) {
  return "File '" + file_name + "' could not be created or accesed!";
}

}  // namespace

void TVTXHexFile::CheckCanSaveTo(const std::string& file_name) {
  try {
    CheckFileCanBeSaved(file_name);
  } catch (const std::exception&) {
    throw Error(CannotSaveText(file_name));
  }
}

void TVTXHexFile::SaveToFile(const std::string& file_name) const {
  try {
    flashet::AtomicFileWriter writer(file_name);
    // The text goes out in chunks through one small buffer, so saving costs the same little
    // memory whatever the image holds.
    constexpr size_t kChunkLines = 1024;
    char chunk[kChunkLines * kDataLineLength + kBankLineLength + kEndLine.size()];
    char* out = chunk;
    const int64_t blocks = (size_ + kBytesPerRecord - 1) / kBytesPerRecord;
    int64_t announced_bank = 0;
    for (int64_t block = 0; block < blocks; ++block) {
      const int64_t address = block * kBytesPerRecord;
      const int64_t bank = address >> 16;
      if (bank != announced_bank) {
        // Extended segment address: the segment is bank * 0x1000 paragraphs of 16 bytes.
        const auto segment = static_cast<unsigned>(bank * 0x1000);
        const uint8_t field[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
        out = PutRecord(out, 0x02, 0, field, 2);
        announced_bank = bank;
      }
      // Bytes beyond the size read 0xFF in the buffer, so the last line is always full.
      out = PutRecord(out, 0x00, static_cast<unsigned>(address & 0xFFFF), data_.get() + address,
                      kBytesPerRecord);
      if (static_cast<size_t>(out - chunk) >= (kChunkLines - 1) * kDataLineLength) {
        writer.Append(std::string_view(chunk, static_cast<size_t>(out - chunk)));
        out = chunk;
      }
    }
    out += kEndLine.copy(out, kEndLine.size());
    writer.Append(std::string_view(chunk, static_cast<size_t>(out - chunk)));
    writer.Commit();
  } catch (const std::exception&) {
    // Whatever failed (creating, writing, flushing, renaming, memory), the old file is whole
    // and the user reads one text for it.
    throw Error(CannotSaveText(file_name));
  }
}

}  // namespace flashet
