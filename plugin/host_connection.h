#pragma once
// What the plug-in asks of its host: the settings component (created in-process by class id
// and kept while connected), the project's part name and HEX file, and the notification after
// each command. Texts cross as BSTRs; a text that cannot be allocated throws
// TextAllocationFailed before anything uses it.
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/com/com_ref.h"
#include "platform/com/inproc_activator.h"

namespace flashet::plugin {

class TextAllocationFailed : public std::runtime_error {
 public:
  TextAllocationFailed() : std::runtime_error("Error allocating memory") {}
};

class HostConnection {
 public:
  // Creates the settings component and registers the plug-in with it (entry 39); on failure
  // the code of the step that failed, and nothing is kept.
  com::HRESULT Connect();
  // Keeps the host object for notifications and takes its host interface; the query's result.
  com::HRESULT TakeHost(void* host_object);
  // Lets go of the host object and its interface (not of the settings component).
  void ReleaseHost();

  // The part the project names (//ADMIN/PART_NAME of its part description), if any.
  std::optional<std::string> PartName() const;
  // Folder + object file name without ".elf"/".obj" + ".hex", if the project gives both; the
  // ".elf" object file itself when that HEX file does not exist but the object file does.
  std::optional<std::string> HexFileName() const;
  // Tells the host a command ran (entry 25 with an empty text); nothing once released.
  void Notify() const;

 private:
  std::optional<std::string> Setting(const char* section, const char* key) const;

  // Declared first so the components it loaded are released before their modules go.
  com::InprocActivator activator_;
  com::ComRef settings_;
  com::ComRef host_object_;
  com::ComRef host_interface_;
};

// The part name in a part description the host gave (an XML DOM document): the text of
// //ADMIN/PART_NAME, or nothing when the document holds no such node.
std::optional<std::string> PartNameOf(void* document);

// The HEX file rule on its own: the object file must be longer than 4 characters and end in
// ".elf" or ".obj" (exact case); the folder is used as it stands, no separator is inserted.
std::optional<std::string> HexFileNameFor(const std::string& object_file,
                                          const std::string& save_folder);

}  // namespace flashet::plugin
