#include "core/xml_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

#include "platform/error.h"

namespace flashet {
namespace {

// No entity decoding, no end-of-line or attribute normalisation, no character set guessing:
// the texts stay byte for byte as the file holds them. CDATA content counts as text.
constexpr unsigned int kParseOptions = pugi::parse_minimal | pugi::parse_cdata;

pugi::xml_node Node(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

pugi::xml_node NextElement(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The whole file as it stands; throws Error("<path>: <reason>").
std::string ReadWholeFile(const std::string& path) {
  const ReadOnlyFile file(path);
  if (file.fd() < 0) throw Error(path + ": " + std::strerror(errno));
  struct stat info {};
  if (fstat(file.fd(), &info) != 0) throw Error(path + ": " + std::strerror(errno));
  // Sized from the file up front; a file that grows meanwhile is still read to its end.
  std::string contents(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == contents.size()) contents.resize(contents.size() * 2);
    const ssize_t got = read(file.fd(), contents.data() + used, contents.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error(path + ": " + std::strerror(errno));
    }
    used += static_cast<std::size_t>(got);
  }
  contents.resize(used);
  return contents;
}

int LineOfOffset(std::string_view text, std::ptrdiff_t offset) {
  const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, std::ssize(text));
  return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

}  // namespace

std::string_view XmlElement::Name() const { return node_ ? Node(node_).name() : ""; }

std::string XmlElement::Text() const {
  std::string raw;
  for (pugi::xml_node child = Node(node_).first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      raw += child.value();
    }
  }
  return CleanElementText(raw);
}

std::string CleanElementText(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      text += ' ';
      ++i;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      text += ' ';
    } else {
      text += c;
    }
  }
  const auto first = std::find_if_not(text.begin(), text.end(), IsTrimmed);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmed).base();
  return first < last ? std::string(first, last) : std::string();
}

XmlElement XmlElement::Parent() const {
  const pugi::xml_node parent = Node(node_).parent();
  return XmlElement(parent.type() == pugi::node_element ? parent.internal_object() : nullptr);
}

XmlElement XmlElement::FirstChild() const {
  return XmlElement(NextElement(Node(node_).first_child()).internal_object());
}

XmlElement XmlElement::NextSibling() const {
  return XmlElement(NextElement(Node(node_).next_sibling()).internal_object());
}

int XmlElement::ChildCount() const {
  int count = 0;
  for (XmlElement child = FirstChild(); child; child = child.NextSibling()) ++count;
  return count;
}

XmlElement XmlElement::Child(std::string_view name) const {
  for (XmlElement child = FirstChild(); child; child = child.NextSibling()) {
    if (child.Name() == name) return child;
  }
  return XmlElement();
}

XmlElement XmlElement::FindBelow(std::string_view name) const {
  if (!node_) return XmlElement();
  // Pre-order walk without recursion, so deep nesting cannot exhaust the stack.
  XmlElement current = FirstChild();
  while (current) {
    if (current.Name() == name) return current;
    if (XmlElement child = current.FirstChild()) {
      current = child;
      continue;
    }
    while (current && current != *this && !current.NextSibling()) current = current.Parent();
    if (!current || current == *this) break;
    current = current.NextSibling();
  }
  return XmlElement();
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
  for (pugi::xml_attribute attribute = Node(node_).first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (name == attribute.name()) return std::string(attribute.value());
  }
  return std::nullopt;
}

std::ptrdiff_t XmlElement::SourceOffset() const {
  // pugixml gives the offset of the element's name, which follows the "<" at once.
  const std::ptrdiff_t name_offset = Node(node_).offset_debug();
  return name_offset > 0 ? name_offset - 1 : -1;
}

XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlDocument XmlDocument::LoadText(std::string_view text) {
  XmlDocument document;
  const pugi::xml_parse_result result =
      document.document_->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
  if (!result) {
    throw Error("line " + std::to_string(LineOfOffset(text, result.offset)) + ": " +
                result.description());
  }
  return document;
}

XmlDocument XmlDocument::LoadFile(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  try {
    return LoadText(text);
  } catch (const Error& error) {
    throw Error(path + ", " + error.what());
  }
}

std::optional<XmlDocument> XmlDocument::TryLoadFile(const std::string& path,
                                                     std::string* reason) {
  try {
    return LoadFile(path);
  } catch (const Error& error) {
    if (reason != nullptr) *reason = error.what();
    return std::nullopt;
  }
}

XmlElement XmlDocument::Root() const {
  return XmlElement(document_->document_element().internal_object());
}

}  // namespace flashet
