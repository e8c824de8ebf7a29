#include "platform/registry_hive.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/error.h"

namespace flashet {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kDwordPrefix = "dword:";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  while (true) {
    // A line break or a zero byte taken in raw would split or cut the line.
    const size_t special = text.find_first_of(std::string_view("\\\"\n\r\0", 5));
    out.append(text.substr(0, special));
    if (special == std::string_view::npos) break;
    switch (text[special]) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += "\\0"; break;
    }
    text.remove_prefix(special + 1);
  }
  out += '"';
}

void AppendDword(std::string& out, std::int32_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(bits >> shift) & 0xfu];
}

// The reader of one line: every fault becomes an Error naming the file and the line.
class LineReader {
 public:
  LineReader(std::string_view line, const std::string& file_name, size_t number)
      : rest_(line), file_name_(file_name), number_(number) {}

  [[noreturn]] void Fail(const std::string& reason) const {
    throw Error(file_name_ + ":" + std::to_string(number_) + ": " + reason);
  }

  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  bool Take(std::string_view prefix) {
    if (rest_.substr(0, prefix.size()) != prefix) return false;
    rest_.remove_prefix(prefix.size());
    return true;
  }

  // A string in double quotes with \\, \", \n, \r and \0 escaped.
  std::string QuotedText() {
    if (!Take('"')) Fail("expected a text in double quotes");
    std::string text;
    while (true) {
      const size_t plain = rest_.find_first_of("\"\\");
      if (plain == std::string_view::npos) Fail("text without its closing double quote");
      text.append(rest_.substr(0, plain));
      const char c = rest_[plain];
      rest_.remove_prefix(plain + 1);
      if (c == '"') return text;
      if (rest_.empty()) Fail("text without its closing double quote");
      const char escaped = rest_.front();
      rest_.remove_prefix(1);
      switch (escaped) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case '0': text += '\0'; break;
        default: Fail(std::string("unknown escape \\") + escaped + " in a text");
      }
    }
  }

  std::int32_t Dword() {
    const std::string_view digits = TrimBlanks(rest_);
    if (digits.empty() || digits.size() > 8) Fail("a dword needs 1 to 8 hexadecimal digits");
    std::uint32_t value = 0;
    for (const char c : digits) {
      const int digit = HexDigit(c);
      if (digit < 0) Fail("a dword needs 1 to 8 hexadecimal digits");
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    rest_ = {};
    return static_cast<std::int32_t>(value);
  }

  void ExpectEnd() {
    if (!TrimBlanks(rest_).empty()) Fail("unexpected text after the value");
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
  const std::string& file_name_;
  size_t number_;
};

// "ROOT\a\b" split at the backslashes; empty when a component is empty.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                     : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (const std::string_view part : parts) {
    if (part.empty()) return {};
  }
  return parts;
}

}  // namespace

std::string FoldRegistryName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

RegistryHive RegistryHive::Parse(std::string_view text, const std::string& file_name,
                                 const std::vector<std::string>& allowed_roots) {
  RegistryHive hive;
  if (text.empty()) return hive;
  Key* current_key = nullptr;
  size_t number = 0;
  while (!text.empty() || number == 0) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineReader reader(line, file_name, number);

    if (number == 1) {
      if (TrimBlanks(line) != kHeader) reader.Fail("the first line must be REGEDIT4");
      continue;
    }
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.front() == ';') continue;

    if (content.front() == '[') {
      const size_t close = content.rfind(']');
      if (close != content.size() - 1) reader.Fail("a key line must end with ']'");
      const std::string_view path = content.substr(1, close - 1);
      if (!path.empty() && path.front() == '-') reader.Fail("key removals cannot stand in a hive");
      const std::vector<std::string_view> parts = Components(path);
      if (parts.empty()) reader.Fail("a key path with an empty name");
      if (std::find(allowed_roots.begin(), allowed_roots.end(), parts.front()) ==
          allowed_roots.end()) {
        reader.Fail("the root key " + std::string(parts.front()) + " does not belong in this file");
      }
      hive.CreateKey(path);
      current_key = hive.FindKey(path);
      continue;
    }

    if (content.front() != '"' && content.front() != '@') reader.Fail("unexpected text");
    if (current_key == nullptr) reader.Fail("a value before the first key");
    LineReader value_reader(content, file_name, number);
    std::string name;
    if (!value_reader.Take('@')) name = value_reader.QuotedText();
    if (!value_reader.Take('=')) value_reader.Fail("expected '=' after the value name");
    RegistryData data;
    if (value_reader.rest().substr(0, 1) == "\"") {
      data = value_reader.QuotedText();
      value_reader.ExpectEnd();
    } else if (value_reader.Take(kDwordPrefix)) {
      data = value_reader.Dword();
    } else if (value_reader.Take('-')) {
      value_reader.Fail("value removals cannot stand in a hive");
    } else {
      value_reader.Fail("only text and dword values are supported");
    }
    std::string folded = FoldRegistryName(name);
    const auto [position, inserted] = current_key->values.try_emplace(std::move(folded));
    if (!inserted) value_reader.Fail("the value \"" + name + "\" appears twice in its key");
    position->second = Value{std::move(name), std::move(data)};
  }
  return hive;
}

std::string RegistryHive::Serialize() const {
  std::string out(kHeader);
  out += "\n\n";
  for (const auto& [folded_path, key] : keys_) {
    out += '[';
    out += key.path;
    out += "]\n";
    for (const auto& [folded_name, value] : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      if (const auto* text = std::get_if<std::string>(&value.data)) {
        AppendQuoted(out, *text);
      } else {
        out += kDwordPrefix;
        AppendDword(out, std::get<std::int32_t>(value.data));
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

RegistryHive::Key* RegistryHive::FindKey(std::string_view path) {
  const auto found = keys_.find(FoldRegistryName(path));
  return found == keys_.end() ? nullptr : &found->second;
}

const RegistryHive::Key* RegistryHive::FindKey(std::string_view path) const {
  const auto found = keys_.find(FoldRegistryName(path));
  return found == keys_.end() ? nullptr : &found->second;
}

RegistryHive::Key& RegistryHive::KeyFor(std::string_view path) {
  CreateKey(path);
  return *FindKey(path);
}

bool RegistryHive::HasKey(std::string_view path) const { return FindKey(path) != nullptr; }

bool RegistryHive::CreateKey(std::string_view path) {
  bool created = false;
  const auto add = [&](std::string_view key_path) {
    const auto [position, inserted] = keys_.try_emplace(FoldRegistryName(key_path));
    if (inserted) position->second.path = key_path;
    created = created || inserted;
  };
  // Every ancestor below the root gets a section of its own, as an export would write it.
  const size_t below_root = path.find('\\');
  if (below_root != std::string_view::npos) {
    for (size_t end = path.find('\\', below_root + 1); end != std::string_view::npos;
         end = path.find('\\', end + 1)) {
      add(path.substr(0, end));
    }
  }
  add(path);
  return created;
}

bool RegistryHive::DeleteKeyTree(std::string_view path) {
  const std::string folded = FoldRegistryName(path);
  const auto self = keys_.find(folded);
  if (self == keys_.end()) return false;
  keys_.erase(self);
  const std::string prefix = folded + '\\';
  auto position = keys_.lower_bound(prefix);
  while (position != keys_.end() && position->first.compare(0, prefix.size(), prefix) == 0) {
    position = keys_.erase(position);
  }
  return true;
}

std::vector<std::string> RegistryHive::SubkeyNames(std::string_view path) const {
  const std::string prefix = FoldRegistryName(path) + '\\';
  std::vector<std::pair<std::string, std::string>> names;  // folded, as stored
  for (auto position = keys_.lower_bound(prefix);
       position != keys_.end() && position->first.compare(0, prefix.size(), prefix) == 0;
       ++position) {
    if (position->first.find('\\', prefix.size()) != std::string::npos) continue;
    names.emplace_back(position->first.substr(prefix.size()),
                       position->second.path.substr(prefix.size()));
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> result;
  result.reserve(names.size());
  for (auto& [folded, name] : names) result.push_back(std::move(name));
  return result;
}

const RegistryData* RegistryHive::FindValue(std::string_view path, std::string_view name) const {
  const Key* key = FindKey(path);
  if (key == nullptr) return nullptr;
  const auto found = key->values.find(FoldRegistryName(name));
  return found == key->values.end() ? nullptr : &found->second.data;
}

bool RegistryHive::SetValue(std::string_view path, std::string_view name, RegistryData data) {
  Key& key = KeyFor(path);
  const auto [position, inserted] =
      key.values.try_emplace(FoldRegistryName(name), Value{std::string(name), data});
  if (inserted) return true;
  if (position->second.data == data) return false;
  position->second.data = std::move(data);
  return true;
}

bool RegistryHive::DeleteValue(std::string_view path, std::string_view name) {
  Key* key = FindKey(path);
  return key != nullptr && key->values.erase(FoldRegistryName(name)) != 0;
}

std::vector<std::string> RegistryHive::ValueNames(std::string_view path) const {
  std::vector<std::string> names;
  if (const Key* key = FindKey(path)) {
    for (const auto& [folded, value] : key->values) names.push_back(value.name);
  }
  return names;
}

}  // namespace flashet
