#include "tests/database/database_fixture.h"

#include <fstream>
#include <stdexcept>

namespace flashet::test {

std::string WriteTextFile(const TempDir& dir, const std::string& name, const std::string& contents) {
  const std::string path = dir.file(name);
  std::ofstream out(path, std::ios::binary);
  out << contents;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string DevicesXml(const std::vector<std::string>& devices) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DEVICES>\r\n";
  for (const std::string& device : devices) xml += device + "\r\n";
  return xml + "</DEVICES>\r\n";
}

std::string DeviceElement(const std::string& name, const std::string& signature_bytes,
                          const std::string& extra) {
  // signature_bytes: three texts separated by '|', e.g. "0x1E|0x93|0x07".
  std::string bytes[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t bar = signature_bytes.find('|', start);
    bytes[i] = signature_bytes.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    start = bar == std::string::npos ? signature_bytes.size() : bar + 1;
  }
  return "<DEVICE><NAME>" + name + "</NAME><SIGNATURE><BYTE1>" + bytes[0] + "</BYTE1><BYTE2>" +
         bytes[1] + "</BYTE2><BYTE3>" + bytes[2] +
         "</BYTE3></SIGNATURE><FLASH_PAGED>1</FLASH_PAGED><FLASH_PAGE_SIZE>64</FLASH_PAGE_SIZE>"
         "<FLASH_MEMORY_SIZE>8192</FLASH_MEMORY_SIZE><EEPROM_MEMORY_SIZE>512</EEPROM_MEMORY_SIZE>" +
         extra + "<LOCKBITS DEFAULT=\"0xFF\"/></DEVICE>";
}

}  // namespace flashet::test
