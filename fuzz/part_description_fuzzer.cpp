// The part description the IDE hands the plug-in (its project's XML) read the way the plug-in
// reads it: the host's XML DOM parses the text, the plug-in selects //ADMIN/PART_NAME through the
// document's function table and turns the node's text into UTF-8. Any text gives a name or
// none, never a crash, and every DOM object is released again.
#include <cstdlib>
#include <string_view>

#include "plugin/host_connection.h"
#include "tests/plugin/host/xml_dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  void* document = flashet::idehost::NewXmlDocument(text);
  if (document == nullptr) return 0;
  {
    const flashet::com::ComRef held = flashet::com::ComRef::Adopt(document);
    try {
      (void)flashet::plugin::PartNameOf(document);
    } catch (const flashet::plugin::TextAllocationFailed&) {
      std::abort();  // nothing here should run out of memory
    }
  }
  if (flashet::idehost::LiveXmlObjects() != 0) std::abort();
  return 0;
}
