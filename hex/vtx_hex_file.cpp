#include "hex/vtx_hex_file.h"

#include <algorithm>
#include <cstring>

#include "hex/hex_digits.h"
#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

constexpr uint8_t kErased = 0xFF;

// `first` is the first address of the refused range that lies outside the image.
[[noreturn]] void RefuseOutside(int64_t first) {
  throw Error("Out of range. Address 0x" + HexText(first, 2) +
              " lies outside the image (0x00 to 0x" + HexText(TVTXHexFile::ImageCapacity - 1, 2) +
              ").");
}

// Refuses, before anything is stored, a range of `count` > 0 addresses that leaves the image.
void RequireInside(int64_t start, int64_t count) {
  if (start < 0 || start >= TVTXHexFile::ImageCapacity) RefuseOutside(start);
  if (count > TVTXHexFile::ImageCapacity - start) RefuseOutside(TVTXHexFile::ImageCapacity);
}

// Makes `end` the size, the addresses from the old size on reading 0xFF until they are stored:
// up to the end of their 16-byte record, which the saver writes whole.
void Extend(uint8_t* data, int64_t& size, int64_t end) {
  if (end <= size) return;
  constexpr int64_t kRecord = 16;
  const int64_t filled_end = (end + kRecord - 1) / kRecord * kRecord;
  std::memset(data + size, kErased, static_cast<size_t>(filled_end - size));
  size = end;
}

}  // namespace

// Only [0, size_) of the buffer is ever read (up to the end of its last 16-byte record by the
// saver); what lies beyond is filled as the image grows into it. A program that handles a
// 32 KiB image so never touches, and never pays the page faults and resident memory of, the
// rest of the 512 KiB.
TVTXHexFile::TVTXHexFile() : data_(new uint8_t[ImageCapacity]) {}

TVTXHexFile::~TVTXHexFile() = default;

void TVTXHexFile::Clear() {
  size_ = 0;
  build_target_ = {};
}

int64_t TVTXHexFile::GetSize() const { return size_; }

uint8_t TVTXHexFile::GetByte(int64_t address) const {
  if (address < 0 || address >= size_) return kErased;
  return data_[static_cast<size_t>(address)];
}

void TVTXHexFile::SetByte(uint8_t value, int64_t address) {
  RequireInside(address, 1);
  Extend(data_.get(), size_, address + 1);
  data_[static_cast<size_t>(address)] = value;
}

int64_t TVTXHexFile::ReadBytes(int64_t count, uint8_t* buffer, int64_t start) const {
  if (count <= 0) return count;
  // Every address outside [0, size_) reads erased; the stored part is one contiguous copy.
  std::memset(buffer, kErased, static_cast<size_t>(count));
  const int64_t first = std::max<int64_t>(start, 0);
  const int64_t end = start > size_ - count ? size_ : start + count;
  if (first < end) {
    std::memcpy(buffer + (first - start), data_.get() + first, static_cast<size_t>(end - first));
  }
  return count;
}

void TVTXHexFile::WriteBytes(const uint8_t* bytes, int64_t count, int64_t start) {
  if (count <= 0) return;
  RequireInside(start, count);
  Extend(data_.get(), size_, start + count);
  std::memcpy(data_.get() + start, bytes, static_cast<size_t>(count));
}

void TVTXHexFile::WriteValue(int64_t address, uint64_t value, int count, int64_t limit) {
  int64_t end = 0;
  if (count <= 0 || __builtin_add_overflow(address, count, &end) || end >= limit) return;
  RequireInside(address, count);
  Extend(data_.get(), size_, end);
  for (int i = 0; i < count; ++i) {
    // A value has eight bytes; wider fields are filled with zeros above them.
    const auto byte = static_cast<uint8_t>(i < 8 ? value >> (8 * i) : 0);
    data_[static_cast<size_t>(address + i)] = byte;
  }
}

bool TVTXHexFile::CompareWith(const TVTXHexFile& other, int64_t& address) const {
  const auto common = static_cast<size_t>(std::min(size_, other.size_));
  const uint8_t* mine = data_.get();
  const uint8_t* theirs = other.data_.get();
  constexpr size_t kChunk = 4096;
  for (size_t offset = 0; offset < common; offset += kChunk) {
    const size_t chunk = std::min(kChunk, common - offset);
    if (std::memcmp(mine + offset, theirs + offset, chunk) == 0) continue;
    const auto* differing = std::mismatch(mine + offset, mine + offset + chunk, theirs + offset).first;
    address = differing - mine;
    return false;
  }
  // The longer image's surplus must be erased, as the shorter one reads there.
  const TVTXHexFile& longer = size_ >= other.size_ ? *this : other;
  const uint8_t* surplus = longer.data_.get();
  const auto* first_written =
      std::find_if(surplus + common, surplus + longer.size_, [](uint8_t byte) { return byte != kErased; });
  if (first_written == surplus + longer.size_) return true;
  address = first_written - surplus;
  return false;
}

}  // namespace flashet
