#pragma once
// The registry: typed values (string, 32-bit integer) under key paths below three roots.
// HKEY_CURRENT_USER is kept in <config>/flashet/user.reg ($XDG_CONFIG_HOME, else ~/.config),
// HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT together in /etc/flashet/machine.reg; the
// environment variable FLASHET_REGISTRY_DIR moves both files into the folder it names.
//
// Every call reads the file afresh, so a key sees what other programs wrote. A change is a
// read-modify-write under an exclusive lock on "<hive>.lock" followed by an atomic
// replacement of the file, so concurrent writers never lose each other's values and a crash
// leaves the previous file whole. A malformed file gives Error("<file>:<line>: <reason>") on
// every read and write and is never overwritten. A failed write names the file and the
// system's reason. Key paths use '\' between names ("Software\Tarvel\TarvelAVRProg2"); key
// and value names match without regard to ASCII case; the empty value name is the key's
// default value. A value of the other type reads as absent. A key object keeps the hive it
// last parsed and parses again only when the file's text differs; use one key object from one
// thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flashet {

enum class RegistryRoot { kCurrentUser, kLocalMachine, kClassesRoot };

// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT".
std::string_view RegistryRootName(RegistryRoot root);
// The file that holds the root's keys.
std::string RegistryHiveFile(RegistryRoot root);

class RegistryKey {
 public:
  // The key when it exists, else nothing. An empty path is the root, which always exists.
  // A path with an empty name in it ("a\\b") or a control character throws Error.
  static std::optional<RegistryKey> Open(RegistryRoot root, std::string_view path);
  // Opens the key, creating it and its parents when missing (only then is the file written).
  static RegistryKey Create(RegistryRoot root, std::string_view path);

  RegistryRoot root() const { return root_; }
  // The path below the root, as given when the key was opened.
  const std::string& path() const { return path_; }

  // Absent when the value is missing, of the other type, or the key was removed meanwhile.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<std::int32_t> ReadInteger(std::string_view name) const;
  // A write to a key removed meanwhile creates it again.
  void WriteString(std::string_view name, std::string_view value) const;
  void WriteInteger(std::string_view name, std::int32_t value) const;
  // One read-modify-write of a string value that no other program or key object can come
  // between: under the hive's lock, `update` gets the value as stored now (absent when missing
  // or of the other type) and returns its replacement, or nothing to leave it as it is. An
  // error `update` raises leaves the value unchanged and reaches the caller.
  void UpdateString(std::string_view name,
                    const std::function<std::optional<std::string>(std::optional<std::string>)>& update) const;
  // False when there was no such value.
  bool DeleteValue(std::string_view name) const;
  // Direct subkeys and value names, in ASCII-case-blind alphabetical order.
  std::vector<std::string> SubkeyNames() const;
  std::vector<std::string> ValueNames() const;

 private:
  struct Snapshot;

  RegistryKey(RegistryRoot root, std::string path);
  std::string FullPath() const;
  // The hive as its file holds it now.
  const Snapshot& Current() const;
  // Applies `change` under the hive's lock; writes the file when `change` reports a change.
  template <typename Change>
  void Modify(Change change) const;

  RegistryRoot root_;
  std::string path_;
  // Never changed in place once made, so copies of a key may share it.
  mutable std::shared_ptr<const Snapshot> snapshot_;
};

// Removes the key with all its subkeys and values; false when there was no such key. The root
// itself cannot be removed (Error).
bool DeleteRegistryKeyTree(RegistryRoot root, std::string_view path);

}  // namespace flashet
