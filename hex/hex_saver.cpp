// Writing the image as an Intel HEX file.
#include <exception>
#include <string>

#include "hex/hex_digits.h"
#include "hex/vtx_hex_file.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

namespace {

constexpr int64_t kBytesPerRecord = 16;

// Builds one record into `out`: ':' + count + address + type + data + checksum + CR LF.
void AppendRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data,
                  size_t count) {
  using flashet::hex::UpperDigit;
  unsigned sum = static_cast<unsigned>(count) + (address >> 8u) + (address & 0xFFu) + type;
  const auto append_byte = [&out](unsigned byte) {
    out.push_back(UpperDigit(byte >> 4));
    out.push_back(UpperDigit(byte));
  };
  out.push_back(':');
  append_byte(static_cast<unsigned>(count));
  append_byte(address >> 8u);
  append_byte(address & 0xFFu);
  append_byte(type);
  for (size_t i = 0; i < count; ++i) {
    append_byte(data[i]);
    sum += data[i];
  }
  append_byte((0x100u - (sum & 0xFFu)) & 0xFFu);
  out += "\r\n";
}

}  // namespace

void TVTXHexFile::SaveToFile(const std::string& file_name) const {
  try {
    const int64_t blocks = (size_ + kBytesPerRecord - 1) / kBytesPerRecord;
    std::string text;
    // Every data line is 45 characters; a bank record precedes each 64 KiB bank above the first.
    text.reserve(static_cast<size_t>(blocks) * 45 + static_cast<size_t>(size_ >> 16) * 17 + 13);
    int64_t announced_bank = 0;
    for (int64_t block = 0; block < blocks; ++block) {
      const int64_t address = block * kBytesPerRecord;
      const int64_t bank = address >> 16;
      if (bank != announced_bank) {
        // Extended segment address: the segment is bank * 0x1000 paragraphs of 16 bytes.
        const auto segment = static_cast<unsigned>(bank * 0x1000);
        const uint8_t field[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
        AppendRecord(text, 0x02, 0, field, 2);
        announced_bank = bank;
      }
      // Bytes beyond the size read 0xFF in the buffer, so the last line is always full.
      AppendRecord(text, 0x00, static_cast<uint16_t>(address & 0xFFFF), data_.get() + address,
                   kBytesPerRecord);
    }
    text += ":00000001FF\r\n";
    flashet::WriteFileAtomically(file_name, text);
  } catch (const std::exception&) {
    // Whatever failed (creating, writing, flushing, renaming, memory), the old file is whole
    // and the user reads one text for it.
    throw flashet::Error("File '" + file_name + "' could not be created or accesed!");
  }
}
