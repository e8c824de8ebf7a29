#include "cmd/chip_file_name.h"

#include <filesystem>

namespace flashet::cmd {

std::string ChipFileName(const std::string& file, int chip_number) {
  const std::filesystem::path path(file);
  // A name that is all extension (".hex") keeps it whole as its stem.
  std::filesystem::path numbered = path.parent_path() / path.stem();
  numbered += "-" + std::to_string(chip_number);
  numbered += path.extension();
  return numbered.string();
}

}  // namespace flashet::cmd
