#include "core/xml_tree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/database/database_fixture.h"

namespace flashet {
namespace {

std::vector<std::string> ChildNames(XmlElement parent) {
  std::vector<std::string> names;
  for (XmlElement child = parent.FirstChild(); child; child = child.NextSibling()) {
    names.emplace_back(child.Name());
  }
  return names;
}

struct TextCase {
  const char* raw;
  const char* cleaned;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.raw));
}

class ElementText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ElementText, FollowsTheTextRules) {
  const XmlDocument document =
      XmlDocument::LoadText(std::string("<r>") + GetParam().raw + "</r>");
  EXPECT_EQ(document.Root().Text(), GetParam().cleaned);
  EXPECT_EQ(CleanElementText(GetParam().raw), GetParam().cleaned);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ElementText,
    ::testing::Values(TextCase{"ATmega8", "ATmega8"}, TextCase{"  ATmega8 \t ", "ATmega8"},
                      TextCase{"a\r\nb", "a b"}, TextCase{"a\tb", "a b"},
                      TextCase{"a\r\n\r\nb", "a  b"}, TextCase{"a\nb", "a b"},
                      TextCase{"\r\n\t x \r\n", "x"}, TextCase{"\x01x\x1f", "x"},
                      TextCase{"", ""}, TextCase{"AT&T &amp; &lt;", "AT&T &amp; &lt;"},
                      TextCase{"caf\xc3\xa9", "caf\xc3\xa9"}));

TEST(XmlTree, AttributesAreTakenExactlyAsWritten) {
  const XmlDocument document =
      XmlDocument::LoadText("<r a=\" x &amp; & \t\" b='1' a=\"second\"/>");
  EXPECT_EQ(document.Root().Attribute("a"), " x &amp; & \t");
  EXPECT_EQ(document.Root().Attribute("b"), "1");
  EXPECT_EQ(document.Root().Attribute("A"), std::nullopt);
}

TEST(XmlTree, OnlyElementsCountAsChildren) {
  const XmlDocument document = XmlDocument::LoadText(
      "<?xml version=\"1.0\"?>\n<!-- top --><r>text<!-- c --><a/>more<?pi x?><b>in</b>"
      "<![CDATA[cd]]><c/></r>");
  const XmlElement root = document.Root();
  EXPECT_EQ(root.Name(), "r");
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.FirstChild().NextSibling().NextSibling().NextSibling(), XmlElement());
  EXPECT_EQ(root.Child("b").Parent(), root);
  EXPECT_FALSE(root.Parent());
  EXPECT_EQ(root.Child("a").ChildCount(), 0);
  EXPECT_EQ(root.Child("b").Text(), "in");
}

TEST(XmlTree, ChildByNameIsExactAndTakesTheFirst) {
  const XmlDocument document =
      XmlDocument::LoadText("<r><name>lower</name><NAME>first</NAME><NAME>second</NAME></r>");
  EXPECT_EQ(document.Root().Child("NAME").Text(), "first");
  EXPECT_EQ(document.Root().Child("name").Text(), "lower");
  EXPECT_FALSE(document.Root().Child("Name"));
}

TEST(XmlTree, SearchBelowIsDepthFirstInDocumentOrder) {
  // The first child's whole subtree comes before the second child; a child is tested before
  // the elements below it; the element itself is not a candidate.
  const XmlDocument document = XmlDocument::LoadText(
      "<N id='self'><a><b><N id='deep-in-first'/></b></a><N id='second-child'><N id='below'/></N>"
      "</N>");
  const XmlElement root = document.Root();
  EXPECT_EQ(root.FindBelow("N").Attribute("id"), "deep-in-first");
  const XmlElement second = root.FirstChild().NextSibling();
  EXPECT_EQ(second.FindBelow("N").Attribute("id"), "below");
  EXPECT_FALSE(root.Child("a").Child("b").FirstChild().FindBelow("N"));
  EXPECT_FALSE(root.FindBelow("missing"));
  // The search does not leave the subtree it started in.
  EXPECT_FALSE(root.Child("a").FindBelow("b").FindBelow("x"));
  EXPECT_FALSE(XmlDocument::LoadText("<r><a><b/></a><x/></r>").Root().Child("a").FindBelow("x"));
}

TEST(XmlTree, DeepNestingDoesNotExhaustTheStack) {
  constexpr int kDepth = 100000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<e>";
  for (int i = 0; i < kDepth; ++i) text += "</e>";
  const XmlDocument document = XmlDocument::LoadText(text);
  EXPECT_FALSE(document.Root().FindBelow("missing"));
}

TEST(XmlTree, NoElementNavigatesToNoElement) {
  const XmlElement none;
  EXPECT_FALSE(none.FirstChild());
  EXPECT_FALSE(none.NextSibling());
  EXPECT_FALSE(none.Child("x"));
  EXPECT_FALSE(none.FindBelow("x"));
  EXPECT_FALSE(none.Parent());
  EXPECT_EQ(none.ChildCount(), 0);
  EXPECT_EQ(none.Text(), "");
  EXPECT_EQ(none.Name(), "");
  EXPECT_EQ(none.Attribute("x"), std::nullopt);
}

TEST(XmlTree, MalformedTextIsAnErrorWithItsLine) {
  try {
    XmlDocument::LoadText("<r>\n<a>\n</b>\n</r>");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("line 3: ", 0), 0u) << error.what();
  }
}

TEST(XmlTree, UnreadableFilesAreErrorsNamingThePath) {
  const test::TempDir dir;
  const std::string missing = dir.file("missing.xml");
  EXPECT_FALSE(XmlDocument::TryLoadFile(missing).has_value());
  try {
    XmlDocument::LoadFile(missing);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), missing + ": No such file or directory");
  }
  EXPECT_FALSE(XmlDocument::TryLoadFile(dir.path().string()).has_value());
  EXPECT_FALSE(XmlDocument::TryLoadFile(test::WriteTextFile(dir, "empty.xml", "")).has_value());
  EXPECT_FALSE(
      XmlDocument::TryLoadFile(test::WriteTextFile(dir, "cut.xml", "<r><a>")).has_value());
}

TEST(XmlTree, TryLoadFileKeepsTheReasonItFailed) {
  const test::TempDir dir;
  const std::string missing = dir.file("missing.xml");
  std::string reason;
  EXPECT_FALSE(XmlDocument::TryLoadFile(missing, &reason).has_value());
  EXPECT_EQ(reason, missing + ": No such file or directory");
  const std::string cut = test::WriteTextFile(dir, "cut.xml", "<r><a>");
  EXPECT_FALSE(XmlDocument::TryLoadFile(cut, &reason).has_value());
  EXPECT_EQ(reason.rfind(cut, 0), 0u) << reason;
}

TEST(XmlTree, FilesAreReadByteForByte) {
  const test::TempDir dir;
  const std::string path =
      test::WriteTextFile(dir, "latin.xml",
                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r v=\"\xe9\">\xe9</r>");
  const std::optional<XmlDocument> document = XmlDocument::TryLoadFile(path);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->Root().Text(), "\xe9");
  EXPECT_EQ(document->Root().Attribute("v"), "\xe9");
}

}  // namespace
}  // namespace flashet
