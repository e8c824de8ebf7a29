// The layers hold in the source tree itself: every #include of every C and C++ file is read, and
// a file that includes from a layer above its own (or a toolkit-free layer that includes Qt)
// fails the build's tests with the file, the line and the two layers named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/layers/include_scan.h"
#include "tests/layers/layers.h"
#include "tests/support/stage.h"

namespace flashet::layers {
namespace {

using ::testing::IsEmpty;

std::filesystem::path TopFolder() { return test::SourceFile(""); }

// The tree is scanned once, on the first call, and the tests that follow in the same process share
// the result. The static lives until the program ends, so the reference stays valid.
const std::vector<ScannedFile>& Tree() {
  static const std::vector<ScannedFile> tree = ScanTree(TopFolder());
  return tree;
}

// Accepts the null that LayerOf gives for a path without a layer, so callers can use the result in
// a set or a message without a check of their own.
std::string NameOf(const Layer* layer) { return layer == nullptr ? "no layer" : std::string(layer->name); }

// The two include tests below skip files without a layer, so a new folder would escape their rules
// unnoticed if this test did not report it. All such files are collected first, and one run lists
// them all.
TEST(SourceTree, EveryFileBelongsToALayer) {
  std::vector<std::string> homeless;
  for (const ScannedFile& file : Tree()) {
    if (LayerOf(file.path) == nullptr) homeless.push_back(file.path);
  }
  EXPECT_THAT(homeless, IsEmpty()) << "give each of these a layer in tests/layers/layers.cpp";
}

// An empty layer means a path in the table no longer names anything, or the scan found nothing.
TEST(SourceTree, EveryLayerHoldsFiles) {
  std::set<std::string> populated;
  for (const ScannedFile& file : Tree()) populated.insert(NameOf(LayerOf(file.path)));
  // The loop runs over the table and not over the files, since a layer without files would never
  // turn up in a walk of the tree.
  for (const Layer& layer : AllLayers()) {
    EXPECT_TRUE(populated.count(std::string(layer.name)) == 1) << layer.name << " holds no file";
  }
}

TEST(SourceTree, NoFileIncludesFromALayerAboveItsOwn) {
  std::vector<std::string> violations;
  for (const ScannedFile& file : Tree()) {
    const Layer* own = LayerOf(file.path);
    if (own == nullptr) continue;
    for (const IncludeDirective& directive : file.includes) {
      const auto target = ResolveInclude(TopFolder(), file.path, directive);
      const Layer* included = target ? LayerOf(*target) : nullptr;
      // A null here means a header from outside the tree or a tree file without a layer; neither
      // can be judged by the table. The null test must come first, because MayInclude is given the
      // dereferenced pointer.
      if (included == nullptr || MayInclude(*own, *included)) continue;
      violations.push_back(file.path + ":" + std::to_string(directive.line) + " includes " +
                           *target + ": " + NameOf(own) + " may not include from " +
                           NameOf(included));
    }
  }
  EXPECT_THAT(violations, IsEmpty());
}

TEST(SourceTree, OnlyWindowLayersIncludeQt) {
  // Matches a Q, an optional t, a capital and then letters, with anything after a slash: QWidget
  // and QtWidgets/QWidget match, while queue and string do not.
  const std::regex qt_header("^Qt?[A-Z][A-Za-z]*(/.*)?$");
  std::vector<std::string> violations;
  for (const ScannedFile& file : Tree()) {
    const Layer* own = LayerOf(file.path);
    if (own == nullptr || own->may_include_qt) continue;
    for (const IncludeDirective& directive : file.includes) {
      // System headers resolve to no file of the tree, so the test above passes over them and Qt
      // has to be recognized by the header's name.
      if (directive.angled && std::regex_match(directive.path, qt_header)) {
        violations.push_back(file.path + ":" + std::to_string(directive.line) + " includes <" +
                             directive.path + ">: " + NameOf(own) + " never sees Qt");
      }
    }
  }
  EXPECT_THAT(violations, IsEmpty());
}

// The table itself: each step of the stack, up and down, and the folders kept apart.
struct IncludeCase {
  // Both paths are handed to LayerOf as plain text and nothing here opens them, so an example
  // tests the table and not the files on disk.
  const char* from;
  const char* to;
  bool allowed;
};

class LayerRules : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayerRules, DecideByLayer) {
  const IncludeCase& example = GetParam();
  const Layer* from = LayerOf(example.from);
  const Layer* to = LayerOf(example.to);
  // Both pointers are dereferenced below, so a path without a layer must end the test here. It
  // also keeps a mistyped path from passing as a forbidden include.
  ASSERT_NE(from, nullptr) << example.from;
  ASSERT_NE(to, nullptr) << example.to;
  EXPECT_EQ(MayInclude(*from, *to), example.allowed)
      << example.from << " (" << from->name << ") -> " << example.to << " (" << to->name << ")";
}

// The folder alone does not decide. Within core, chip.cpp may include link.h but not the other way
// round, and in sim only create_chip_state.cpp, not firmware.cpp, may use the device database. The
// plugin may include lib/FlashetLib.h but not lib/boundary.h beside it. When a layer is added or
// moved, put in a pair for each direction, as a rule that allows too much shows only in the false
// cases.
INSTANTIATE_TEST_SUITE_P(
    Stack, LayerRules,
    ::testing::Values(
        IncludeCase{"core/link.cpp", "transport/command_report.h", true},
        IncludeCase{"transport/command_report.h", "core/link.h", false},
        IncludeCase{"transport/spi_clock.h", "platform/error.h", false},
        IncludeCase{"core/chip.cpp", "core/link.h", true},
        IncludeCase{"core/link.cpp", "core/chip.h", false},
        IncludeCase{"core/link_operations.cpp", "core/transfer_steps.h", false},
        IncludeCase{"core/transfer_flash.cpp", "core/device_database.h", true},
        IncludeCase{"core/transfer_flash.cpp", "hex/vtx_hex_file.h", true},
        IncludeCase{"core/device_database.cpp", "core/memory_jobs.h", false},
        IncludeCase{"core/memory_jobs.cpp", "core/transfer.h", true},
        IncludeCase{"core/memory_jobs.cpp", "transport/spi_clock.h", true},
        IncludeCase{"core/memory_jobs.cpp", "gui/main_form.h", false},
        IncludeCase{"core/project_file.cpp", "cmd/run.h", false},
        IncludeCase{"hex/vtx_hex_file.cpp", "platform/error.h", true},
        IncludeCase{"hex/vtx_hex_file.cpp", "core/message.h", false},
        IncludeCase{"platform/registry.cpp", "hex/vtx_hex_file.h", false},
        IncludeCase{"platform/libpath.cpp", "core/link.h", false},
        IncludeCase{"hidport/hidport.cpp", "transport/hidport_abi.h", true},
        IncludeCase{"hidport/hidport.cpp", "core/link.h", false},
        IncludeCase{"sim/transport.cpp", "platform/error.h", true},
        IncludeCase{"sim/firmware.cpp", "core/device_database.h", false},
        IncludeCase{"sim/create_chip_state.cpp", "core/device_database.h", true},
        IncludeCase{"cmd/run.cpp", "core/memory_jobs.h", true},
        IncludeCase{"cmd/run.cpp", "gui/main_form.h", false},
        IncludeCase{"gui/main_form.cpp", "cmd/run.h", false},
        IncludeCase{"gui/main_form.cpp", "lib/boundary.h", false},
        IncludeCase{"lib/show_programmer_form.cpp", "gui/main_form.h", true},
        IncludeCase{"plugin/library_call.cpp", "lib/FlashetLib.h", true},
        IncludeCase{"plugin/library_call.cpp", "lib/boundary.h", false},
        IncludeCase{"plugin/gui_plugin.cpp", "core/link.h", false},
        IncludeCase{"lib/FlashetLib.h", "core/link.h", false},
        IncludeCase{"tests/link/link_fixture.cpp", "core/link.h", true},
        IncludeCase{"core/link.cpp", "tests/support/stage.h", false}));

struct LineCase {
  const char* text;
  const char* path;  // null: no directive
  bool angled;
};

class IncludeLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(IncludeLines, ReadAsTheCompilerDoes) {
  const LineCase& example = GetParam();
  const auto directive = ParseIncludeLine(example.text);
  // For a null path the case ends here: angled has no meaning then, and comparing a std::string
  // with a null pointer is undefined.
  if (example.path == nullptr) {
    EXPECT_FALSE(directive.has_value()) << example.text;
    return;
  }
  // Reading an empty optional is undefined, so a missing directive has to stop the test before the
  // two comparisons.
  ASSERT_TRUE(directive.has_value()) << example.text;
  EXPECT_EQ(directive->path, example.path);
  EXPECT_EQ(directive->angled, example.angled);
}

INSTANTIATE_TEST_SUITE_P(
    Directives, IncludeLines,
    ::testing::Values(LineCase{"#include \"core/link.h\"", "core/link.h", false},
                      LineCase{"  #  include   \"gui/main_form.h\"  // why", "gui/main_form.h", false},
                      LineCase{"#\tinclude <QWidget>", "QWidget", true},
                      LineCase{"#include <QtWidgets/QWidget>", "QtWidgets/QWidget", true},
                      LineCase{"// #include \"gui/main_form.h\"", nullptr, false},
                      LineCase{"#included \"x.h\"", nullptr, false},
                      LineCase{"#include SOME_MACRO", nullptr, false},
                      LineCase{"#pragma once", nullptr, false},
                      LineCase{"#include \"\"", nullptr, false}));

}  // namespace
}  // namespace flashet::layers
