#pragma once
// One hive of the registry store: keys with typed values (string, 32-bit integer), kept as
// text in the REGEDIT4 layout:
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Tarvel]
//   @="default value"
//   "Name"="text with \\ and \" escaped"
//   "Count"=dword:0000002a
// Key paths are full ("HKEY_CURRENT_USER\Software\Tarvel"); keys and value names match
// without regard to ASCII case and keep the case they were created with. A key's parents
// always exist. The empty value name is the key's default value, "@" in the file.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace flashet {

using RegistryData = std::variant<std::string, std::int32_t>;

class RegistryHive {
 public:
  // Reads the text of a hive file. `file_name` and the line number name the place of the
  // first fault in the Error thrown for malformed text ("<file>:<line>: <reason>").
  // `allowed_roots` are the root key names this hive may hold; an empty text is an empty hive.
  static RegistryHive Parse(std::string_view text, const std::string& file_name,
                            const std::vector<std::string>& allowed_roots);
  std::string Serialize() const;

  bool HasKey(std::string_view path) const;
  // Creates the key and its missing parents (below the root); false when it existed already.
  bool CreateKey(std::string_view path);
  // Removes the key with all its subkeys and values; false when there was no such key.
  bool DeleteKeyTree(std::string_view path);
  // The names of the key's direct subkeys, in ASCII-case-blind alphabetical order.
  std::vector<std::string> SubkeyNames(std::string_view path) const;

  // Null when the key or the value is missing.
  const RegistryData* FindValue(std::string_view path, std::string_view name) const;
  // Creates the key when missing; returns whether anything changed.
  bool SetValue(std::string_view path, std::string_view name, RegistryData data);
  // False when there was no such value.
  bool DeleteValue(std::string_view path, std::string_view name);
  // The key's value names, in ASCII-case-blind alphabetical order.
  std::vector<std::string> ValueNames(std::string_view path) const;

 private:
  struct Value {
    std::string name;
    RegistryData data;
  };
  struct Key {
    std::string path;
    std::map<std::string, Value> values;  // by case-folded name
  };

  Key* FindKey(std::string_view path);
  const Key* FindKey(std::string_view path) const;
  Key& KeyFor(std::string_view path);

  std::map<std::string, Key> keys_;  // by case-folded full path
};

// ASCII lower case: the registry's comparison of key and value names.
std::string FoldRegistryName(std::string_view name);

}  // namespace flashet
