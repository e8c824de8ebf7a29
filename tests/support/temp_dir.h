#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes out of scope.
#include <filesystem>
#include <string>

namespace flashet::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name, as text.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace flashet::test
