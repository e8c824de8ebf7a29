// A BSTR's characters follow a 32-bit byte count, so the text is both counted and
// zero-terminated; the pointer handed out is the first character, the block starts before it.
#include <cstdlib>
#include <cstring>

#include "platform/com/com_abi.h"

namespace flashet::com {
namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);

unsigned char* BlockOf(BSTR text) {
  return reinterpret_cast<unsigned char*>(text) - kPrefixBytes;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
  const std::uint64_t bytes = std::uint64_t{length} * sizeof(OLECHAR);
  if (bytes > 0xFFFFFFFFu - kPrefixBytes - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<unsigned char*>(
      std::malloc(kPrefixBytes + static_cast<std::size_t>(bytes) + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto byte_count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &byte_count, kPrefixBytes);
  auto* characters = reinterpret_cast<OLECHAR*>(block + kPrefixBytes);
  if (text != nullptr && length > 0) std::memcpy(characters, text, static_cast<std::size_t>(bytes));
  else if (length > 0) std::memset(characters, 0, static_cast<std::size_t>(bytes));
  characters[length] = u'\0';
  return characters;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  std::uint32_t length = 0;
  while (text[length] != u'\0') ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

std::uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, BlockOf(text), kPrefixBytes);
  return bytes / static_cast<std::uint32_t>(sizeof(OLECHAR));
}

}  // namespace flashet::com
