#include "hex/elf_image.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hex/elf_device_note.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

// avr-gcc's address spaces: flash from 0, data (RAM) from 0x800000, EEPROM from 0x810000.
constexpr uint64_t kDataSpace = 0x800000;
constexpr uint64_t kEEPROMSpace = 0x810000;
constexpr uint64_t kEEPROMSpaceEnd = 0x820000;

struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

int OpenForReading(const std::string& file_name) {
  const int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Error("Cannot open file '" + file_name + "': " + std::strerror(errno) + ".");
  return fd;
}

// libelf's own reason, or `otherwise` where libelf failed without naming one (its text would
// read "no error").
std::string NotReadable(const std::string& file_name,
                        const std::string& otherwise = "its headers do not describe an ELF file") {
  const int error = elf_errno();
  return "File '" + file_name + "' is not a readable ELF file: " +
         (error != 0 ? std::string(elf_errmsg(error)) : otherwise) + ".";
}

off_t FileSize(int fd, const std::string& file_name) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    throw Error("Cannot read file '" + file_name + "': " + std::strerror(errno) + ".");
  }
  return status.st_size;
}

// libelf takes a file cut short inside its header for an empty one and says nothing is wrong.
void RefuseShorterThanAHeader(off_t size, const std::string& file_name) {
  if (size < static_cast<off_t>(sizeof(Elf32_Ehdr))) {
    throw Error(NotReadable(file_name, "it is " + std::to_string(size) +
                                           " bytes long, too short for an ELF header (" +
                                           std::to_string(sizeof(Elf32_Ehdr)) + " bytes)"));
  }
}

// libelf counts only the program headers that lie inside the file, so a file cut short among
// them would lose segments without a word.
void RefuseMissingProgramHeaders(Elf* elf, const GElf_Ehdr& header, off_t size,
                                 const std::string& file_name) {
  size_t count = 0;
  if (elf_getphdrnum(elf, &count) != 0) throw Error(NotReadable(file_name));
  if (header.e_phnum == PN_XNUM || count >= header.e_phnum) return;
  throw Error(NotReadable(file_name, "it is " + std::to_string(size) +
                                         " bytes long, too short for its " +
                                         std::to_string(header.e_phnum) + " program headers"));
}

std::string MachineName(GElf_Half machine) {
  static constexpr std::array<std::pair<GElf_Half, const char*>, 12> kNames = {{
      {EM_386, "Intel 80386"},
      {EM_X86_64, "x86-64"},
      {EM_ARM, "ARM"},
      {EM_AARCH64, "AArch64"},
      {EM_RISCV, "RISC-V"},
      {EM_MIPS, "MIPS"},
      {EM_PPC, "PowerPC"},
      {EM_PPC64, "PowerPC64"},
      {EM_S390, "IBM S/390"},
      {EM_SPARCV9, "SPARC V9"},
      {EM_MSP430, "MSP430"},
      {EM_XTENSA, "Xtensa"},
  }};
  for (const auto& [number, name] : kNames) {
    if (number == machine) return std::string(name) + " (machine " + std::to_string(machine) + ")";
  }
  return "machine " + std::to_string(machine);
}

// Stores `size` bytes of the file's `data` at `address` of the image, refusing what lies beyond
// it with the HEX loader's text.
void Store(TVTXHexFile& image, const Elf_Data& data, uint64_t address) {
  if (data.d_buf == nullptr || data.d_size == 0) return;
  if (address + data.d_size > static_cast<uint64_t>(TVTXHexFile::ImageCapacity)) {
    throw Error("Out of range. File contains data for address 0x" +
                HexText(static_cast<int64_t>(address), 2) + ".");
  }
  image.WriteBytes(static_cast<const uint8_t*>(data.d_buf), static_cast<int64_t>(data.d_size),
                   static_cast<int64_t>(address));
}

// Flash: each loadable segment's file bytes at its physical address, below the data space.
bool LoadFlash(Elf* elf, const std::string& file_name, TVTXHexFile& image) {
  size_t count = 0;
  if (elf_getphdrnum(elf, &count) != 0) throw Error(NotReadable(file_name));
  bool any = false;
  for (size_t index = 0; index < count; ++index) {
    GElf_Phdr header;
    if (gelf_getphdr(elf, static_cast<int>(index), &header) == nullptr) {
      throw Error(NotReadable(file_name));
    }
    if (header.p_type != PT_LOAD || header.p_filesz == 0 || header.p_paddr >= kDataSpace) continue;
    Elf_Data* data = elf_getdata_rawchunk(elf, static_cast<int64_t>(header.p_offset),
                                          header.p_filesz, ELF_T_BYTE);
    if (data == nullptr) throw Error(NotReadable(file_name));
    Store(image, *data, header.p_paddr);
    any = true;
  }
  return any;
}

// EEPROM: the allocated sections with contents in the EEPROM space, addressed from its start.
bool LoadEEPROM(Elf* elf, const std::string& file_name, TVTXHexFile& image) {
  bool any = false;
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr) throw Error(NotReadable(file_name));
    if (header.sh_type != SHT_PROGBITS || (header.sh_flags & SHF_ALLOC) == 0 ||
        header.sh_size == 0 || header.sh_addr < kEEPROMSpace || header.sh_addr >= kEEPROMSpaceEnd) {
      continue;
    }
    Elf_Data* data = elf_rawdata(section, nullptr);
    if (data == nullptr) throw Error(NotReadable(file_name));
    Store(image, *data, header.sh_addr - kEEPROMSpace);
    any = true;
  }
  return any;
}

}  // namespace

bool StartsWithElfMagic(const std::string& file_name) {
  const int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const FileDescriptor file(fd);
  std::array<char, SELFMAG> magic{};
  ssize_t got = 0;
  do {
    got = pread(file.get(), magic.data(), magic.size(), 0);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(magic.size()) &&
         std::memcmp(magic.data(), ELFMAG, SELFMAG) == 0;
}

void LoadElfImage(const std::string& file_name, ElfMemory memory, TVTXHexFile& image) {
  image.Clear();
  const FileDescriptor file(OpenForReading(file_name));
  const off_t size = FileSize(file.get(), file_name);
  RefuseShorterThanAHeader(size, file_name);
  // Announces the version this reader was written for; libelf keeps it for the process.
  if (elf_version(EV_CURRENT) == EV_NONE) throw Error(NotReadable(file_name));
  const ElfHandle elf(elf_begin(file.get(), ELF_C_READ, nullptr));
  if (!elf || elf_kind(elf.get()) != ELF_K_ELF) throw Error(NotReadable(file_name));
  GElf_Ehdr header;
  if (gelf_getehdr(elf.get(), &header) == nullptr) throw Error(NotReadable(file_name));
  if (header.e_machine != EM_AVR) {
    throw Error("File '" + file_name + "' is an ELF file for " + MachineName(header.e_machine) +
                ", not for AVR!");
  }
  RefuseMissingProgramHeaders(elf.get(), header, size, file_name);
  const bool any = memory == ElfMemory::kFlash ? LoadFlash(elf.get(), file_name, image)
                                               : LoadEEPROM(elf.get(), file_name, image);
  if (!any) {
    throw Error("File '" + file_name + "' holds no " +
                (memory == ElfMemory::kFlash ? "Flash" : "EEPROM") + " data!");
  }
  if (const std::optional<std::string> device = ElfDeviceName(elf.get())) {
    image.SetBuildTarget({file_name, *device});
  }
}

}  // namespace flashet
