#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes out of scope.
#include <filesystem>
#include <string>

namespace flashet::test {

class TempDir {
 public:
  TempDir();
  // The folder's name begins with flashet-`label`- (characters other than letters, digits, '.',
  // '_' and '-' become '_'), so a stray folder tells whose it was.
  explicit TempDir(const std::string& label);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name, as text.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace flashet::test
