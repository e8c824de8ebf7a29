// IDispatch::Invoke with DISPPARAMS a host got wrong: the plug-in answers each with an error
// result and touches neither the missing arrays nor the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/gui_plugin.h"
#include "plugin/host_text.h"
#include "tests/plugin/plugin_fixture.h"

namespace flashet::test {
namespace {

struct BadCall {
  const char* name;
  com::DISPID member;
  std::uint32_t argument_count;
  std::uint32_t named_count;
  bool has_arguments;  // rgvarg points at room for argument_count values
  bool has_names;      // rgdispidNamedArgs points at room for named_count ids
  com::HRESULT expected;
};

class MalformedParameters : public PluginTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(MalformedParameters, AreRefusedWithoutReadingThem) {
  SetMachineLibPath(RecordingLibraryFolder());
  plugin::IGuiPlugin& plugin = ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));
  const BadCall& call = GetParam();
  std::vector<com::VARIANT> arguments(call.argument_count);
  for (com::VARIANT& argument : arguments) {
    argument.vt = com::VT_I4;
    argument.lVal = 1;
  }
  std::vector<com::DISPID> names(call.named_count, 0);
  com::DISPPARAMS parameters{call.has_arguments ? arguments.data() : nullptr,
                             call.has_names ? names.data() : nullptr, call.argument_count,
                             call.named_count};
  com::VARIANT result{};
  std::uint32_t argument_error = 0;
  EXPECT_EQ(plugin.Invoke(call.member, com::IID_NULL, 0, com::DISPATCH_METHOD, &parameters,
                          &result, nullptr, &argument_error),
            call.expected);
  EXPECT_THAT(RecordedCalls(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, MalformedParameters,
    ::testing::Values(
        BadCall{"HandleEvent_two_arguments_no_array", plugin::kDispHandleEvent, 2, 0, false, false,
                com::E_POINTER},
        BadCall{"ExecuteCommand_one_argument_no_array", plugin::kDispExecuteCommand, 1, 0, false,
                false, com::E_POINTER},
        BadCall{"Init_one_argument_no_array", plugin::kDispInit, 1, 0, false, false,
                com::E_POINTER},
        BadCall{"SaveFile_one_argument_no_array", plugin::kDispSaveFile, 1, 0, false, false,
                com::E_POINTER},
        BadCall{"unknown_member_no_array", 7, 3, 0, false, false, com::E_POINTER},
        BadCall{"named_arguments_no_array", plugin::kDispExecuteCommand, 1, 1, true, false,
                com::E_POINTER},
        BadCall{"more_names_than_arguments", plugin::kDispExecuteCommand, 1, 2, true, true,
                com::E_INVALIDARG},
        BadCall{"names_without_arguments", plugin::kDispClose, 0, 1, false, true,
                com::E_INVALIDARG}),
    [](const ::testing::TestParamInfo<BadCall>& case_info) { return case_info.param.name; });

// A NUL inside a text that names a file or the part would cut it short in the library.
struct NulCase {
  const char* name;
  idehost::ProjectDescription project;
  std::int32_t command;
  std::string message;
};

class EmbeddedNul : public PluginTest, public ::testing::WithParamInterface<NulCase> {};

TEST_P(EmbeddedNul, RefusesTheCommandSayingWhy) {
  SetMachineLibPath(RecordingLibraryFolder());
  ReadyPlugin(GetParam().project);
  const Written written = Run(GetParam().command);
  EXPECT_EQ(written.err, GetParam().message + "\n");
  EXPECT_THAT(RecordedCalls(), ::testing::IsEmpty());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, EmbeddedNul,
    ::testing::Values(
        NulCase{"object_file",
                {idehost::PartDescriptionFor("ATmega328P"), "bl\0x.elf"s, "/proj/"s},
                1,
                "The object file name from AVR Studio holds a NUL character; nothing was done!"},
        NulCase{"save_folder",
                {idehost::PartDescriptionFor("ATmega328P"), "blink.elf"s, "/pr\0oj/"s},
                0,
                "The output folder from AVR Studio holds a NUL character; nothing was done!"}),
    [](const ::testing::TestParamInfo<NulCase>& case_info) { return case_info.param.name; });

// The part name reaches the plug-in through the host's XML document, whose stand-in here cannot
// carry a NUL; the part name passes the same check as the file names.
TEST(HostText, ATextWithANulIsRefusedNamingWhatItIs) {
  EXPECT_EQ(plugin::RequireNoNul("ATmega328P", "part name"), "ATmega328P");
  try {
    plugin::RequireNoNul(std::string("ATmega328P\0x", 12), "part name");
    ADD_FAILURE() << "not refused";
  } catch (const plugin::RefusedHostText& refused) {
    EXPECT_STREQ(refused.what(),
                 "The part name from AVR Studio holds a NUL character; nothing was done!");
  }
}

}  // namespace
}  // namespace flashet::test
