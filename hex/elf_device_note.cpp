#include "hex/elf_device_note.h"

#include <gelf.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace flashet {
namespace {

constexpr std::string_view kSectionName = ".note.gnu.avr.deviceinfo";
constexpr std::string_view kOwner = "AVR";
constexpr GElf_Word kDeviceInfo = 1;
// Six words of memory starts and sizes come before the offset table, whose first word is its
// own length in bytes (itself included) and whose second is the name's offset in the strings.
constexpr size_t kTableStart = 24;

// AVR ELF files are little-endian, whatever the host is.
uint32_t Word(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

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

std::optional<std::string> NameInNotes(Elf_Data& data) {
  const auto* bytes = static_cast<const unsigned char*>(data.d_buf);
  GElf_Nhdr header;
  size_t name_at = 0;
  size_t description_at = 0;
  for (size_t offset = 0;
       (offset = gelf_getnote(&data, offset, &header, &name_at, &description_at)) > 0;) {
    const std::string_view owner(reinterpret_cast<const char*>(bytes + name_at),
                                 header.n_namesz > 0 ? header.n_namesz - 1 : 0);
    if (owner == kOwner && header.n_type == kDeviceInfo) {
      return NameInDescription(bytes + description_at, header.n_descsz);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ElfDeviceName(Elf* elf) {
  size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) return std::nullopt;
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_NOTE) continue;
    const char* name = elf_strptr(elf, names, header.sh_name);
    if (name == nullptr || name != kSectionName) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    if (data == nullptr || data->d_buf == nullptr) return std::nullopt;
    return NameInNotes(*data);
  }
  return std::nullopt;
}

}  // namespace flashet
