#pragma once
// The layers of the source tree and which of them a file may include from. A file belongs to
// the layer whose path prefix matches it longest (paths relative to the top folder); a file may
// include the files of its own layer and of every layer its layer builds on, directly or through
// another layer. Nothing may include from a layer above its own.
#include <string>
#include <string_view>
#include <vector>

namespace flashet::layers {

struct Layer {
  std::string_view name;
  std::vector<std::string_view> builds_on;  // the layers directly below this one
  bool may_include_qt = false;
};

// Every layer, from the bottom up.
const std::vector<Layer>& AllLayers();

// The layer of a file, or null when no layer claims it.
const Layer* LayerOf(std::string_view relative_path);

// Whether a file of `from` may include a file of `to`.
bool MayInclude(const Layer& from, const Layer& to);

}  // namespace flashet::layers
