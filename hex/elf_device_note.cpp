#include "hex/elf_device_note.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace flashet {
namespace {

constexpr std::string_view kSectionName = ".note.gnu.avr.deviceinfo";
constexpr std::string_view kOwner = "AVR";
constexpr uint32_t kDeviceInfo = 1;
// Six words of memory starts and sizes come before the offset table, whose first word is its
// own length in bytes (itself included) and whose second is the name's offset in the strings.
constexpr size_t kTableStart = 24;
// A note: the owner's length, the description's length and the type, then the owner and the
// description, each padded to four bytes.
constexpr size_t kNoteHeader = 12;

// AVR ELF files are little-endian, whatever the host is.
uint32_t Word(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

size_t Padded(size_t size) { return (size + 3) & ~size_t{3}; }

std::optional<std::string> NameInDescription(const unsigned char* description, size_t size) {
  if (size < kTableStart + 8) return std::nullopt;
  const uint32_t table_length = Word(description + kTableStart);
  if (table_length < 8 || table_length > size - kTableStart) return std::nullopt;
  const size_t strings = kTableStart + table_length;
  const uint32_t name_offset = Word(description + kTableStart + 4);
  if (name_offset >= size - strings) return std::nullopt;
  const char* name = reinterpret_cast<const char*>(description + strings + name_offset);
  const size_t room = size - strings - name_offset;
  const size_t length = strnlen(name, room);
  if (length == 0 || length == room) return std::nullopt;  // empty, or not terminated
  return std::string(name, length);
}

std::optional<std::string> NameInNotes(const std::vector<uint8_t>& notes) {
  for (size_t offset = 0; notes.size() - offset >= kNoteHeader;) {
    const unsigned char* note = notes.data() + offset;
    const size_t owner_size = Word(note);
    const size_t description_size = Word(note + 4);
    const size_t owner_at = offset + kNoteHeader;
    if (Padded(owner_size) > notes.size() - owner_at) return std::nullopt;
    const size_t description_at = owner_at + Padded(owner_size);
    if (description_size > notes.size() - description_at) return std::nullopt;
    const std::string_view owner(reinterpret_cast<const char*>(notes.data() + owner_at),
                                 owner_size > 0 ? owner_size - 1 : 0);
    if (owner == kOwner && Word(note + 8) == kDeviceInfo) {
      return NameInDescription(notes.data() + description_at, description_size);
    }
    if (Padded(description_size) > notes.size() - description_at) return std::nullopt;
    offset = description_at + Padded(description_size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ElfDeviceName(const ElfFile& elf) {
  for (size_t index = 0; index < elf.Sections().size(); ++index) {
    const ElfSection& section = elf.Sections()[index];
    if (section.type != kElfNote || elf.SectionName(section) != kSectionName) continue;
    return NameInNotes(elf.SectionBytes(index));
  }
  return std::nullopt;
}

}  // namespace flashet
