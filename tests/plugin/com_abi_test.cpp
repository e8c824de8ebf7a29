// The component ABI on its own: identifiers in text, length-prefixed texts, UTF-8 <-> UTF-16,
// and activation by class id failing the way a host can tell apart.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/com/bstr_text.h"
#include "platform/com/inproc_activator.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "tests/plugin/plugin_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

// Mixed-case input shows that digit case does not matter when parsing, while formatting always
// gives upper case. The last two groups fill data4 in text order: B2 opens "b20e" and 60 is the
// final byte pair.
TEST(GuidText, ParsesEitherCaseAndFormatsUpperCase) {
  const com::GUID guid = com::ParseGuid("{2933bf81-7B36-11D2-b20e-00C04F983E60}");
  EXPECT_EQ(guid.data1, 0x2933BF81u);
  EXPECT_EQ(guid.data2, 0x7B36u);
  EXPECT_EQ(guid.data3, 0x11D2u);
  EXPECT_EQ(guid.data4[0], 0xB2u);
  EXPECT_EQ(guid.data4[7], 0x60u);
  EXPECT_EQ(com::FormatGuid(guid), "{2933BF81-7B36-11D2-B20E-00C04F983E60}");
  EXPECT_EQ(com::FormatGuid(com::IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
}

// Each text breaks one rule of the form: nothing at all, braces only, no braces, one digit short,
// one digit over, a missing dash, a G among the digits, and a trailing space after a complete
// identifier.
TEST(GuidText, RefusesWhatIsNotAnIdentifier) {
  for (const char* text : {"", "{}", "2933BF81-7B36-11D2-B20E-00C04F983E60",
                           "{2933BF81-7B36-11D2-B20E-00C04F983E6}", "{2933BF81-7B36-11D2-B20E-00C04F983E600}",
                           "{2933BF81-7B36-11D2B20E-00C04F983E60}", "{2933BG81-7B36-11D2-B20E-00C04F983E60}",
                           "{2933BF81-7B36-11D2-B20E-00C04F983E60} "}) {
    EXPECT_THROW(com::ParseGuid(text), Error) << text;
  }
}

TEST(Bstr, CarriesItsByteLengthBeforeTheTextAndAZeroAfterIt) {
  const char16_t text[] = u"ab\0cd";
  com::BstrText owned(com::SysAllocStringLen(text, 5));
  ASSERT_NE(owned.get(), nullptr);
  std::uint32_t prefix = 0;
  // The prefix sits in the four bytes before the pointer and counts bytes, not characters: five
  // UTF-16 units of two bytes give 10.
  std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(owned.get()) - 4, 4);
  EXPECT_EQ(prefix, 10u);
  EXPECT_EQ(com::SysStringLen(owned.get()), 5u);  // an embedded zero counts
  EXPECT_EQ(owned.get()[5], u'\0');
  EXPECT_EQ(com::SysStringLen(nullptr), 0u);
  com::BstrText counted_by_zero(com::SysAllocString(u"abc"));
  EXPECT_EQ(com::SysStringLen(counted_by_zero.get()), 3u);
  EXPECT_EQ(com::SysAllocString(nullptr), nullptr);
  // That many characters would need 0x1FFFFFFFE bytes, more than a 32-bit prefix can hold, so null
  // is expected and not a small block from a wrapped size.
  EXPECT_EQ(com::SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

struct TextCase {
  std::string utf8;
  std::u16string utf16;
};

TEST(TextConversion, RoundTripsThroughUtf16) {
  // The last case lies outside the 16-bit range: four UTF-8 bytes become the surrogate pair D83D
  // DD27 and must join again on the way back.
  const std::vector<TextCase> cases{
      {"", u""},
      {"ATmega328P", u"ATmega328P"},
      {"/home/zażółć/blink.hex", u"/home/zażółć/blink.hex"},
      {"\xF0\x9F\x94\xA7 tool", u"\U0001F527 tool"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(com::Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(com::Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
    std::optional<com::BstrText> bstr = com::BstrText::FromUtf8(c.utf8);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(bstr);
    EXPECT_EQ(com::Utf8FromBstr(bstr->get()), c.utf8);
  }
}

TEST(TextConversion, ReplacesMalformedSequences) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_EQ(com::Utf16FromUtf8("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(com::Utf16FromUtf8("\xC3"), u"\uFFFD");
  EXPECT_EQ(com::Utf16FromUtf8("\xC0\x80"), u"\uFFFD");  // an overlong zero is no zero
  // A high surrogate with no low one after it becomes U+FFFD (EF BF BD), and the y that follows
  // must survive.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(com::Utf8FromUtf16(lone), "x\xEF\xBF\xBDy");
}

class ActivationTest : public PluginTest {
 protected:
  void RegisterServer(const std::string& path) const {
    // The empty value name below is the key's default value, which holds the server path.
    RegistryKey::Create(RegistryRoot::kClassesRoot, "CLSID\\" + kClass + "\\InprocServer32")
        .WriteString("", path);
  }
  com::HRESULT Activate() {
    com::InprocActivator activator;
    com::ComRef object;
    const com::HRESULT result =
        activator.CreateInstance(com::ParseGuid(kClass), com::IID_IUnknown, object);
    // Every case here is a failing one, so the reference must stay empty whatever the code.
    EXPECT_FALSE(object);
    return result;
  }
  const std::string kClass = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
};

TEST_F(ActivationTest, AnUnregisteredClassIsNotRegistered) {
  EXPECT_EQ(Activate(), com::REGDB_E_CLASSNOTREG);
}

// The answer is the same as for no registration at all, which keeps it apart from a load that was
// tried and failed (code 126).
TEST_F(ActivationTest, ARelativeServerPathIsNeverLoaded) {
  RegisterServer("FlashetLib.so");
  EXPECT_EQ(Activate(), com::REGDB_E_CLASSNOTREG);
}

TEST_F(ActivationTest, AMissingModuleGivesSystemCode126) {
  RegisterServer(dir_.file("absent.so"));
  EXPECT_EQ(Activate(), com::ResultFromSystemError(126));
  // A system code goes into the low 16 bits of 0x80070000: 126 is 0x7E, hence 0x8007007E.
  EXPECT_EQ(static_cast<std::uint32_t>(Activate()), 0x8007007Eu);
}

TEST_F(ActivationTest, AModuleWithoutTheFactoryExportGivesSystemCode127) {
  RegisterServer(RecordingLibraryFolder() + "FlashetLib.so");
  EXPECT_EQ(static_cast<std::uint32_t>(Activate()), 0x8007007Fu);
}

TEST_F(ActivationTest, AModuleServingAnotherClassSaysSo) {
  // The path is made absolute first, since a relative one would end as "not registered" before the
  // module could refuse the class.
  RegisterServer(std::filesystem::canonical(StagedPlugin()).string());
  EXPECT_EQ(Activate(), com::CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
}  // namespace flashet::test
