/*
 * Maps a source path to its layer and decides whether one layer may include from another, using
 * two constant tables. One table pairs path prefixes with layer names; the other gives each layer
 * the names of those directly below it. A path is turned into a layer by its longest matching
 * prefix, and the include check then walks down the second table by name. Both tables are built on
 * first use and never change, so pointers and references into them stay valid.
 */
#include "tests/layers/layers.h"

#include <algorithm>
#include <utility>

namespace flashet::layers {
namespace {

// These names are the keys that join the two tables, so a layer needs the same constant in both.
constexpr std::string_view kPlatform = "platform";
constexpr std::string_view kTransport = "transport contract";
constexpr std::string_view kHex = "HEX image";
constexpr std::string_view kLink = "link";
constexpr std::string_view kChip = "chip and transfers";
constexpr std::string_view kJobs = "memory jobs";
constexpr std::string_view kRealTransport = "real transport";
constexpr std::string_view kVirtualProgrammer = "virtual programmer";
constexpr std::string_view kLibraryInterface = "library C interface";
constexpr std::string_view kCommandLine = "command line";
constexpr std::string_view kWindow = "window";
constexpr std::string_view kLibrary = "library";
constexpr std::string_view kPlugin = "plug-in";
constexpr std::string_view kPluginMessageBox = "plug-in message box";
constexpr std::string_view kSimTool = "virtual programmer tool";
constexpr std::string_view kDataTool = "device data tool";
constexpr std::string_view kChecks = "tests and benchmarks";

// The core is one folder of three layers: the link to the programmer (with the core's message
// routine and window hooks), what is done to a chip (device data, fuses, transfers), and the
// memory jobs the front ends parametrise.
const std::vector<std::pair<std::string_view, std::string_view>>& Prefixes() {
  // Order does not matter here, since the longest match wins. There is no bare "core/" entry, so a
  // new core file that fits none of the listed prefixes belongs to no layer.
  static const std::vector<std::pair<std::string_view, std::string_view>> prefixes = {
      {"platform/", kPlatform},
      {"transport/", kTransport},
      {"hex/", kHex},
      {"core/hooks", kLink},
      {"core/message", kLink},
      {"core/transport_binding", kLink},
      {"core/programmer_link", kLink},
      {"core/link", kLink},
      {"core/xml_tree", kChip},
      {"core/integer_text", kChip},
      {"core/device_", kChip},
      {"core/indexed_device_file", kChip},
      {"core/fuse_definitions", kChip},
      {"core/config_byte_fields", kChip},
      {"core/chip", kChip},
      {"core/transfer", kChip},
      {"core/memory_", kJobs},
      {"core/project_file", kJobs},
      {"core/production_record", kJobs},
      {"core/production/", kJobs},
      {"core/blank_check", kJobs},
      {"core/change_plan", kJobs},
      {"hidport/", kRealTransport},
      {"sim/", kVirtualProgrammer},
      {"sim/tool_", kSimTool},
      {"sim/create_chip_state", kSimTool},
      {"lib/FlashetLib.h", kLibraryInterface},
      {"cmd/", kCommandLine},
      {"gui/", kWindow},
      {"lib/", kLibrary},
      {"plugin/", kPlugin},
      {"plugin/message_box_qt", kPluginMessageBox},
      {"data/", kDataTool},
      {"tests/", kChecks},
      {"bench/", kChecks},
      {"fuzz/", kChecks},
  };
  return prefixes;
}

const Layer* Find(std::string_view name) {
  for (const Layer& layer : AllLayers()) {
    if (layer.name == name) return &layer;
  }
  return nullptr;
}

}  // namespace

const std::vector<Layer>& AllLayers() {
  // Each layer builds only on layers listed before it. That keeps the graph free of cycles, which
  // the recursion in MayInclude needs in order to end.
  static const std::vector<Layer> layers = {
      {kPlatform, {}},
      {kTransport, {}},
      {kLibraryInterface, {}},
      {kHex, {kPlatform}},
      {kLink, {kPlatform, kTransport}},
      {kChip, {kLink, kHex}},
      {kJobs, {kChip}},
      // The transports are loaded by path, never linked: the contract is all they share.
      {kRealTransport, {kTransport}},
      {kVirtualProgrammer, {kTransport, kPlatform}},
      {kCommandLine, {kJobs}},
      {kWindow, {kJobs}, true},
      {kLibrary, {kWindow, kJobs, kLibraryInterface}, true},
      // The plug-in reaches the core only through the library's C interface.
      {kPlugin, {kPlatform, kLibraryInterface}},
      {kPluginMessageBox, {}, true},
      {kSimTool, {kJobs, kVirtualProgrammer}},
      {kDataTool, {kJobs}},
      {kChecks,
       {kCommandLine, kLibrary, kPlugin, kPluginMessageBox, kSimTool, kDataTool, kRealTransport},
       true},
  };
  return layers;
}

const Layer* LayerOf(std::string_view relative_path) {
  std::string_view best;
  std::string_view best_layer;
  for (const auto& [prefix, layer] : Prefixes()) {
    // For "sim/tool_x.cpp" both "sim/" (4 characters) and "sim/tool_" (9) match, and the longer
    // one decides.
    if (relative_path.starts_with(prefix) && prefix.size() > best.size()) {
      best = prefix;
      best_layer = layer;
    }
  }
  // Null also results when the prefix names a layer that AllLayers does not list.
  return best.empty() ? nullptr : Find(best_layer);
}

// Depth-first search down builds_on. From the command line to the platform it goes through memory
// jobs, chip and link, and succeeds; the reverse fails at once, as the platform builds on nothing.
bool MayInclude(const Layer& from, const Layer& to) {
  if (from.name == to.name) return true;
  return std::any_of(from.builds_on.begin(), from.builds_on.end(), [&](std::string_view below) {
    const Layer* layer = Find(below);
    // A name without an entry grants nothing, so a misspelt one narrows what is allowed without
    // any error.
    return layer != nullptr && MayInclude(*layer, to);
  });
}

}  // namespace flashet::layers
