#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/registry_hive.h"
#include "platform/user_folders.h"

namespace flashet {
namespace {

[[noreturn]] void FailWithSystemReason(const std::string& file, int error_number) {
  throw Error(file + ": " + std::strerror(error_number));
}

bool IsMachineRoot(RegistryRoot root) { return root != RegistryRoot::kCurrentUser; }

std::string UserConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config") + "/flashet"; }

std::vector<std::string> RootsOfHive(RegistryRoot root) {
  if (IsMachineRoot(root)) {
    return {std::string(RegistryRootName(RegistryRoot::kLocalMachine)),
            std::string(RegistryRootName(RegistryRoot::kClassesRoot))};
  }
  return {std::string(RegistryRootName(RegistryRoot::kCurrentUser))};
}

// The hive's text; empty when the file does not exist yet.
std::string ReadHiveText(const std::string& file) {
  const FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return {};
    FailWithSystemReason(file, errno);
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t count = read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      FailWithSystemReason(file, errno);
    }
    if (count == 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

RegistryHive LoadHive(RegistryRoot root) {
  const std::string file = RegistryHiveFile(root);
  return RegistryHive::Parse(ReadHiveText(file), file, RootsOfHive(root));
}

// Held for the whole read-modify-write of a hive; the kernel drops it when a holder dies.
class HiveLock {
 public:
  explicit HiveLock(const std::string& file)
      : fd_(open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (!fd_.valid()) FailWithSystemReason(file, errno);
    while (flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) FailWithSystemReason(file, errno);
    }
  }

 private:
  FileDescriptor fd_;
};

// The hive's folder is made when missing; the lock is held until the result goes.
HiveLock LockHive(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw Error(folder.string() + ": " + error.message());
  HiveLock lock(file);
  return lock;
}

template <typename Change>
void ModifyHive(RegistryRoot root, Change change) {
  const std::string file = RegistryHiveFile(root);
  const HiveLock lock = LockHive(file);
  RegistryHive hive = RegistryHive::Parse(ReadHiveText(file), file, RootsOfHive(root));
  if (change(hive)) WriteFileAtomically(file, hive.Serialize());
}

// The path with one leading and trailing '\' dropped; Error for empty or unprintable names.
std::string NormalizedKeyPath(std::string_view path) {
  std::string_view trimmed = path;
  if (!trimmed.empty() && trimmed.front() == '\\') trimmed.remove_prefix(1);
  if (!trimmed.empty() && trimmed.back() == '\\') trimmed.remove_suffix(1);
  bool name_empty = true;
  for (const char c : trimmed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) throw Error("Invalid registry key name: " + std::string(path));
    if (c == '\\') {
      if (name_empty) throw Error("Invalid registry key name: " + std::string(path));
      name_empty = true;
    } else {
      name_empty = false;
    }
  }
  if (!trimmed.empty() && name_empty) throw Error("Invalid registry key name: " + std::string(path));
  return std::string(trimmed);
}

std::string JoinedPath(RegistryRoot root, const std::string& path) {
  std::string full(RegistryRootName(root));
  if (!path.empty()) full += '\\' + path;
  return full;
}

}  // namespace

std::string_view RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kCurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::kLocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::kClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  throw Error("Unknown registry root.");
}

std::string RegistryHiveFile(RegistryRoot root) {
  const char* moved = std::getenv("FLASHET_REGISTRY_DIR");
  const bool is_moved = moved != nullptr && moved[0] != '\0';
  if (IsMachineRoot(root)) {
    return (is_moved ? std::string(moved) : std::string("/etc/flashet")) + "/machine.reg";
  }
  return (is_moved ? std::string(moved) : UserConfigFolder()) + "/user.reg";
}

struct RegistryKey::Snapshot {
  std::string text;
  RegistryHive hive;
};

RegistryKey::RegistryKey(RegistryRoot root, std::string path) : root_(root), path_(std::move(path)) {}

const RegistryKey::Snapshot& RegistryKey::Current() const {
  const std::string file = RegistryHiveFile(root_);
  std::string text = ReadHiveText(file);
  if (!snapshot_ || snapshot_->text != text) {
    RegistryHive hive = RegistryHive::Parse(text, file, RootsOfHive(root_));
    snapshot_ = std::make_shared<const Snapshot>(Snapshot{std::move(text), std::move(hive)});
  }
  return *snapshot_;
}

template <typename Change>
void RegistryKey::Modify(Change change) const {
  const std::string file = RegistryHiveFile(root_);
  const HiveLock lock = LockHive(file);
  std::string text = ReadHiveText(file);
  RegistryHive hive = snapshot_ && snapshot_->text == text
                          ? snapshot_->hive
                          : RegistryHive::Parse(text, file, RootsOfHive(root_));
  if (change(hive)) {
    text = hive.Serialize();
    WriteFileAtomically(file, text);
  }
  snapshot_ = std::make_shared<const Snapshot>(Snapshot{std::move(text), std::move(hive)});
}

std::string RegistryKey::FullPath() const { return JoinedPath(root_, path_); }

std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::string_view path) {
  RegistryKey key(root, NormalizedKeyPath(path));
  if (key.path_.empty() || key.Current().hive.HasKey(key.FullPath())) return key;
  return std::nullopt;
}

RegistryKey RegistryKey::Create(RegistryRoot root, std::string_view path) {
  RegistryKey key(root, NormalizedKeyPath(path));
  // An existing key needs no write, so a hive the user may only read still opens.
  if (key.path_.empty() || key.Current().hive.HasKey(key.FullPath())) return key;
  key.Modify([&](RegistryHive& hive) { return hive.CreateKey(key.FullPath()); });
  return key;
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
  const RegistryData* data = Current().hive.FindValue(FullPath(), name);
  if (data == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(data)) return *text;
  return std::nullopt;
}

std::optional<std::int32_t> RegistryKey::ReadInteger(std::string_view name) const {
  const RegistryData* data = Current().hive.FindValue(FullPath(), name);
  if (data == nullptr) return std::nullopt;
  if (const auto* number = std::get_if<std::int32_t>(data)) return *number;
  return std::nullopt;
}

void RegistryKey::WriteString(std::string_view name, std::string_view value) const {
  Modify([&](RegistryHive& hive) { return hive.SetValue(FullPath(), name, std::string(value)); });
}

void RegistryKey::WriteInteger(std::string_view name, std::int32_t value) const {
  Modify([&](RegistryHive& hive) { return hive.SetValue(FullPath(), name, value); });
}

void RegistryKey::UpdateString(
    std::string_view name, const std::function<std::optional<std::string>(std::optional<std::string>)>& update) const {
  Modify([&](RegistryHive& hive) {
    std::optional<std::string> stored;
    if (const RegistryData* data = hive.FindValue(FullPath(), name)) {
      if (const auto* text = std::get_if<std::string>(data)) stored = *text;
    }
    std::optional<std::string> replacement = update(std::move(stored));
    return replacement.has_value() && hive.SetValue(FullPath(), name, std::move(*replacement));
  });
}

bool RegistryKey::DeleteValue(std::string_view name) const {
  // Nothing to do needs no lock, so a read-only hive answers "no such value".
  if (Current().hive.FindValue(FullPath(), name) == nullptr) return false;
  bool deleted = false;
  Modify([&](RegistryHive& hive) {
    deleted = hive.DeleteValue(FullPath(), name);
    return deleted;
  });
  return deleted;
}

std::vector<std::string> RegistryKey::SubkeyNames() const {
  return Current().hive.SubkeyNames(FullPath());
}

std::vector<std::string> RegistryKey::ValueNames() const {
  return Current().hive.ValueNames(FullPath());
}

bool DeleteRegistryKeyTree(RegistryRoot root, std::string_view path) {
  const std::string normalized = NormalizedKeyPath(path);
  if (normalized.empty()) {
    throw Error("The registry root " + std::string(RegistryRootName(root)) + " cannot be removed.");
  }
  const std::string full = JoinedPath(root, normalized);
  if (!LoadHive(root).HasKey(full)) return false;
  bool deleted = false;
  ModifyHive(root, [&](RegistryHive& hive) {
    deleted = hive.DeleteKeyTree(full);
    return deleted;
  });
  return deleted;
}

}  // namespace flashet
