// Loading a shared library by path and resolving its exports, with the codes the user sees.
#include "platform/dynlib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "tests/support/temp_dir.h"

namespace flashet {
namespace {

using ::testing::HasSubstr;

TEST(DynamicLibrary, FailuresCarryTheirCodeAndTheLoaderText) {
  const test::TempDir folder;
  std::ofstream(folder.file("not-a-library.so")) << "plain text\n";
  const struct {
    const char* label;
    std::string library;
    const char* export_name;
    int code;
    std::string text;
  } cases[] = {
      {"missing file", folder.file("absent.so"), "FlashetTestAnswer", DynamicLibraryError::kLoadFailed,
       "absent.so"},
      {"not a library", folder.file("not-a-library.so"), "FlashetTestAnswer",
       DynamicLibraryError::kLoadFailed, "not-a-library.so"},
      {"missing export", FLASHET_TINY_EXPORT_LIBRARY, "CUSBDevice", DynamicLibraryError::kMissingExport,
       "CUSBDevice"},
  };
  for (const auto& entry : cases) {
    try {
      const DynamicLibrary library(entry.library);
      library.Resolve(entry.export_name);
      ADD_FAILURE() << entry.label << ": no error";
    } catch (const DynamicLibraryError& error) {
      EXPECT_EQ(error.code(), entry.code) << entry.label;
      EXPECT_THAT(error.loader_text(), HasSubstr(entry.text)) << entry.label;
      EXPECT_EQ(std::string(error.what()), error.loader_text()) << entry.label;
    }
  }
}

TEST(DynamicLibrary, ResolvesAnExportAndKeepsItThroughAMove) {
  DynamicLibrary loaded(FLASHET_TINY_EXPORT_LIBRARY);
  const auto answer = loaded.ResolveAs<int (*)()>("FlashetTestAnswer");
  EXPECT_EQ(answer(), 42);

  DynamicLibrary moved(std::move(loaded));
  EXPECT_EQ(moved.ResolveAs<int (*)()>("FlashetTestAnswer")(), 42);
  DynamicLibrary assigned(FLASHET_TINY_EXPORT_LIBRARY);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.ResolveAs<int (*)()>("FlashetTestAnswer")(), 42);
}

TEST(DynamicLibrary, AMovedFromLibraryResolvesNothingFromTheRestOfTheProcess) {
  DynamicLibrary loaded(FLASHET_TINY_EXPORT_LIBRARY);
  const DynamicLibrary taker(std::move(loaded));
  // "malloc" is found in every process; only the library's own exports may be returned.
  for (const char* name : {"FlashetTestAnswer", "malloc"}) {
    try {
      loaded.Resolve(name);  // NOLINT(bugprone-use-after-move): the point of the test
      ADD_FAILURE() << name << " resolved without a library";
    } catch (const DynamicLibraryError& error) {
      EXPECT_EQ(error.code(), DynamicLibraryError::kMissingExport) << name;
    }
  }
}

}  // namespace
}  // namespace flashet
