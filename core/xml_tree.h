#pragma once
// The XML tree reader of devices.xml and project files. Parsing is minimal and lenient the way
// these files need it: entity references stay as written, a bare "&" is accepted, attribute
// values are exactly the characters between their quotes, and no character set is converted.
// Comments, processing instructions and the declaration are skipped. Only elements count as
// children; names are compared exactly, letter case included.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace flashet {

// A handle on one element of an XmlDocument, valid while the document lives. A default
// handle is "no element": every navigation from it gives no element again.
class XmlElement {
 public:
  XmlElement() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlElement& other) const = default;

  std::string_view Name() const;
  // Character content with each CR LF pair, lone CR or LF, and tab turned into a blank, and
  // leading and trailing blanks and control characters removed. Empty for no content.
  std::string Text() const;
  XmlElement Parent() const;
  XmlElement FirstChild() const;
  XmlElement NextSibling() const;
  int ChildCount() const;
  // The first direct child named `name`.
  XmlElement Child(std::string_view name) const;
  // The first element named `name` anywhere below this one, depth-first in document order
  // (a child is tested before its subtree; a child's whole subtree before its next sibling).
  XmlElement FindBelow(std::string_view name) const;
  // The value of the first attribute named `name`, exactly as written.
  std::optional<std::string> Attribute(std::string_view name) const;
  // Where the element's start tag ("<") lies in the text the document was loaded from; -1 when
  // that is unknown (no element).
  std::ptrdiff_t SourceOffset() const;

 private:
  friend class XmlDocument;
  explicit XmlElement(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

// The text rules of element content, on their own (used by XmlElement::Text).
std::string CleanElementText(std::string_view raw);

class XmlDocument {
 public:
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  // Throws Error("<path>: <reason>") when the file cannot be read or is not well-formed
  // enough to give an element tree.
  static XmlDocument LoadFile(const std::string& path);
  static XmlDocument LoadText(std::string_view text);
  // Nothing when the file cannot be read or parsed; then `reason`, when given, receives the
  // error LoadFile would have raised, for a log that says why.
  static std::optional<XmlDocument> TryLoadFile(const std::string& path,
                                                std::string* reason = nullptr);

  // The document element (the one element at the top level); no element when there is none.
  XmlElement Root() const;

 private:
  XmlDocument();
  std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace flashet
