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

}  // namespace

TVTXHexFile::TVTXHexFile() : data_(new uint8_t[ImageCapacity]) { Clear(); }

TVTXHexFile::~TVTXHexFile() = default;

void TVTXHexFile::Clear() {
  std::memset(data_.get(), kErased, ImageCapacity);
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
  data_[static_cast<size_t>(address)] = value;
  size_ = std::max(size_, address + 1);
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
  std::memcpy(data_.get() + start, bytes, static_cast<size_t>(count));
  size_ = std::max(size_, start + count);
}

void TVTXHexFile::WriteValue(int64_t address, uint64_t value, int count, int64_t limit) {
  int64_t end = 0;
  if (count <= 0 || __builtin_add_overflow(address, count, &end) || end >= limit) return;
  RequireInside(address, count);
  for (int i = 0; i < count; ++i) {
    // A value has eight bytes; wider fields are filled with zeros above them.
    const auto byte = static_cast<uint8_t>(i < 8 ? value >> (8 * i) : 0);
    data_[static_cast<size_t>(address + i)] = byte;
  }
  size_ = std::max(size_, end);
}

bool TVTXHexFile::CompareWith(const TVTXHexFile& other, int64_t& address) const {
  // Both buffers hold 0xFF beyond their own size, so comparing them up to the larger size is
  // the same as demanding that the longer image's surplus be erased.
  const auto length = static_cast<size_t>(std::max(size_, other.size_));
  const uint8_t* mine = data_.get();
  const uint8_t* theirs = other.data_.get();
  constexpr size_t kChunk = 4096;
  for (size_t offset = 0; offset < length; offset += kChunk) {
    const size_t chunk = std::min(kChunk, length - offset);
    if (std::memcmp(mine + offset, theirs + offset, chunk) == 0) continue;
    const auto* differing = std::mismatch(mine + offset, mine + offset + chunk, theirs + offset).first;
    address = differing - mine;
    return false;
  }
  return true;
}

}  // namespace flashet
