/*
 * Turns a source tree into a sorted list of its C and C++ files with their #include directives,
 * and maps a directive back to a file of that tree. ScanTree walks the folders and passes each
 * source to ReadIncludes, which tries ParseIncludeLine on every line and adds the line number the
 * parser cannot know. ResolveInclude is a separate step that takes a scanned path and one of its
 * directives. No state is kept between calls.
 */
#include "tests/layers/include_scan.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace flashet::layers {
namespace {

std::string_view SkipBlanks(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool IsSource(const std::filesystem::path& file) {
  static constexpr std::array<std::string_view, 5> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
  const std::string extension = file.extension().string();
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

std::vector<IncludeDirective> ReadIncludes(const std::filesystem::path& file) {
  std::vector<IncludeDirective> includes;
  std::ifstream stream(file);
  std::string text;
  for (int line = 1; std::getline(stream, text); ++line) {
    if (auto directive = ParseIncludeLine(text)) {
      directive->line = line;
      includes.push_back(std::move(*directive));
    }
  }
  return includes;
}

}  // namespace

std::optional<IncludeDirective> ParseIncludeLine(std::string_view text) {
  text = SkipBlanks(text);
  if (!text.starts_with('#')) return std::nullopt;
  text = SkipBlanks(text.substr(1));
  if (!text.starts_with("include")) return std::nullopt;
  // No blank is required after the word, so #include"x.h" is read as well. For #included "x.h" the
  // rest starts with d, which opens no name, and the line is rejected below.
  text = SkipBlanks(text.substr(std::string_view("include").size()));
  if (text.empty()) return std::nullopt;
  const char close = text.front() == '"' ? '"' : text.front() == '<' ? '>' : '\0';
  if (close == '\0') return std::nullopt;
  const size_t end = text.find(close, 1);
  // An end of 1 means the closing mark directly follows the opening one, so the name is empty.
  if (end == std::string_view::npos || end == 1) return std::nullopt;
  return IncludeDirective{0, std::string(text.substr(1, end - 1)), close == '>'};
}

std::vector<ScannedFile> ScanTree(const std::filesystem::path& root) {
  std::vector<ScannedFile> files;
  for (auto entry = std::filesystem::recursive_directory_iterator(root);
       entry != std::filesystem::recursive_directory_iterator(); ++entry) {
    const std::filesystem::path& path = entry->path();
    if (entry->is_directory()) {
      if (path.filename().string().starts_with('.') ||
          std::filesystem::exists(path / "CMakeCache.txt")) {
        // Without this the next ++entry would descend into the folder.
        entry.disable_recursion_pending();
      }
      continue;
    }
    if (!entry->is_regular_file() || !IsSource(path)) continue;
    files.push_back({path.lexically_relative(root).generic_string(), ReadIncludes(path)});
  }
  // Directory iteration has no specified order; sorting makes reports the same on every machine.
  std::sort(files.begin(), files.end(),
            [](const ScannedFile& a, const ScannedFile& b) { return a.path < b.path; });
  return files;
}

std::optional<std::string> ResolveInclude(const std::filesystem::path& root,
                                          const std::string& including,
                                          const IncludeDirective& directive) {
  // Normalizing gives the spelling ScanTree uses: ../hex/a.h included from core/b.cpp becomes
  // hex/a.h.
  const std::filesystem::path beside =
      (std::filesystem::path(including).parent_path() / directive.path).lexically_normal();
  if (!directive.angled && std::filesystem::is_regular_file(root / beside)) {
    return beside.generic_string();
  }
  const std::filesystem::path from_top = std::filesystem::path(directive.path).lexically_normal();
  if (std::filesystem::is_regular_file(root / from_top)) return from_top.generic_string();
  return std::nullopt;
}

}  // namespace flashet::layers
