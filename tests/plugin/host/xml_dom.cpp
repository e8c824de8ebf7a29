/*
 * Wraps pugixml nodes as reference-counted objects that a caller drives through a function table.
 * NewXmlDocument parses the text and returns a document object; selectSingleNode on it, or on a
 * node it returned, makes further objects of the same kind. Each has its own NodeState, but all
 * share one parsed tree, which lives until the last of them is released. The live count rises in
 * NewNode and falls in the final Release.
 */
#include "tests/plugin/host/xml_dom.h"

#include <pugixml.hpp>

#include <memory>
#include <string>

#include "platform/com/bstr_text.h"
#include "plugin/host_abi.h"
#include "tests/plugin/host/table_object.h"

namespace flashet::idehost {
namespace {

std::atomic<long> live_objects{0};

struct NodeState {
  // The xml_node below is only a handle into this tree, so the shared pointer keeps a selected
  // node readable after the document object has been released.
  std::shared_ptr<pugi::xml_document> document;
  pugi::xml_node node;
  bool is_document = false;
};

// Standard layout, so the object's address is its table's.
struct XmlNode {
  TableObjectHeader header;
  NodeState* state;
};
static_assert(std::is_standard_layout_v<XmlNode>);

void* const* NodeTable();

// Takes ownership of `state`; the object starts with one reference, which belongs to the caller.
void* NewNode(NodeState* state) {
  live_objects.fetch_add(1);
  return new XmlNode{TableObjectHeader(NodeTable()), state};
}

XmlNode& Self(void* self) { return *static_cast<XmlNode*>(self); }

com::ULONG AddRef(void* self) { return Self(self).header.references.fetch_add(1) + 1; }

// The count is kept in a local because the object may be gone by the time it is returned.
com::ULONG Release(void* self) {
  const com::ULONG left = Self(self).header.references.fetch_sub(1) - 1;
  if (left == 0) {
    delete Self(self).state;
    delete &Self(self);
    live_objects.fetch_sub(1);
  }
  return left;
}

HRESULT QueryInterface(void* self, const com::IID& iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  const bool answers = iid == com::IID_IUnknown || iid == com::IID_IDispatch ||
                       iid == com::ParseGuid(plugin::kXmlNodeInterfaceId) ||
                       (Self(self).state->is_document &&
                        iid == com::ParseGuid(plugin::kXmlDocumentInterfaceId));
  if (!answers) {
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  *object = self;
  AddRef(self);
  return com::S_OK;
}

// Walks depth first in document order, so <A>x<B>y</B>z</A> gives "xyz"; a comment has no children
// and adds nothing.
void CollectText(const pugi::xml_node& node, std::string& text) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    } else {
      CollectText(child, text);
    }
  }
}

HRESULT GetText(void* self, com::BSTR* text) {
  if (text == nullptr) return com::E_POINTER;
  std::string collected;
  CollectText(Self(self).state->node, collected);
  const auto first = collected.find_first_not_of(" \t\r\n");
  const auto last = collected.find_last_not_of(" \t\r\n");
  // Text of blanks alone finds no first character and becomes empty, since substr from npos would
  // throw. For " ab " first is 1 and last is 2, giving two characters.
  collected = first == std::string::npos ? std::string() : collected.substr(first, last - first + 1);
  std::optional<com::BstrText> copy = com::BstrText::FromUtf8(collected);
  if (!copy) return com::E_OUTOFMEMORY;
  *text = copy->Detach();
  return com::S_OK;
}

HRESULT SelectSingleNode(void* self, com::BSTR query, void** node) {
  if (node == nullptr) return com::E_POINTER;
  *node = nullptr;
  const NodeState& state = *Self(self).state;
  pugi::xpath_node found;
  try {
    found = state.node.select_node(com::Utf8FromBstr(query).c_str());
  } catch (const pugi::xpath_exception&) {
    return com::E_FAIL;  // not an XPath expression
  }
  // An expression that selects an attribute also ends here, because node() is null for an
  // attribute match.
  if (!found.node()) return com::S_FALSE;
  *node = NewNode(new NodeState{state.document, found.node(), false});
  return com::S_OK;
}

void* const* NodeTable() {
  // Built on the first call and static, because every object keeps a pointer into it.
  static const auto table = [] {
    auto functions = UnimplementedTable<plugin::kXmlNodeEntryCount>();
    functions[0] = EntryOf(&QueryInterface);
    functions[1] = EntryOf(&AddRef);
    functions[2] = EntryOf(&Release);
    functions[plugin::kXmlNodeTextEntry] = EntryOf(&GetText);
    functions[plugin::kXmlSelectSingleNodeEntry] = EntryOf(&SelectSingleNode);
    return functions;
  }();
  return table.data();
}

}  // namespace

void* NewXmlDocument(std::string_view xml) {
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->load_buffer(xml.data(), xml.size())) return nullptr;
  // Taken before the move below, which leaves `document` null.
  pugi::xml_node root = *document;
  return NewNode(new NodeState{std::move(document), root, true});
}

long LiveXmlObjects() { return live_objects.load(); }

}  // namespace flashet::idehost
