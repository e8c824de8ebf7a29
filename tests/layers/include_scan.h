#pragma once
// The #include directives of the C and C++ files of a source tree, and the project files they
// name. Only the directive's own line is read: an #include inside a block comment counts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flashet::layers {

struct IncludeDirective {
  int line = 0;       // 1-based
  std::string path;   // as written between the quotes or angle brackets
  bool angled = false;
};

// The directive one line holds, if any.
std::optional<IncludeDirective> ParseIncludeLine(std::string_view text);

struct ScannedFile {
  std::string path;  // relative to the top folder, '/'-separated
  std::vector<IncludeDirective> includes;
};

// Every .h/.hpp/.c/.cc/.cpp file below `root` with its directives. Hidden folders and build
// trees (folders holding a CMakeCache.txt) are left out.
std::vector<ScannedFile> ScanTree(const std::filesystem::path& root);

// The project file a directive of `including` names, relative to `root`: looked up beside the
// including file first, then from the top folder. Nothing when the tree holds no such file (a
// system or generated header).
std::optional<std::string> ResolveInclude(const std::filesystem::path& root,
                                          const std::string& including,
                                          const IncludeDirective& directive);

}  // namespace flashet::layers
