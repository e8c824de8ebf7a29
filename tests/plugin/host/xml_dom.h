#pragma once
// The IDE's XML DOM as far as the plug-in reads it, over pugixml: a document is a node, and
// a node answers the node interface {2933BF80-...} (the document also {2933BF81-...}) with
// entry 37 selectSingleNode (XPath; S_FALSE and no node when nothing matches) and entry 26
// get_text (the text of everything below the node, blanks at both ends removed).
#include <string_view>

#include "platform/com/com_abi.h"

namespace flashet::idehost {

// Parses `xml` into a new document object with one reference held by the caller; null when
// the text is not well-formed XML.
void* NewXmlDocument(std::string_view xml);
// Document and node objects alive in this process.
long LiveXmlObjects();

}  // namespace flashet::idehost
