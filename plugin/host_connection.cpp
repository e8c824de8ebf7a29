/*
 * Reaches the host through raw COM function tables: each call picks an entry by its number in
 * host_abi.h, passes the object itself as first argument and keeps its texts in local BstrText
 * objects until the call is over. Connect must have succeeded before PartName or HexFileName can
 * yield anything, since both give up while settings_ is empty. Most failures on the way come back
 * as an empty optional, but a text holding a NUL or one that cannot be allocated leaves by
 * exception.
 */
#include "plugin/host_connection.h"

#include <filesystem>

#include "platform/com/bstr_text.h"
#include "plugin/host_abi.h"
#include "plugin/host_text.h"

namespace flashet::plugin {
namespace {

using com::BSTR;
using com::BstrText;
using com::ComRef;
using com::HRESULT;
using com::IID;
using com::TableEntry;

// Turns a failed conversion into an exception, so callers can use get() straight away without a
// check of their own.
BstrText Text(const char* utf8) {
  std::optional<BstrText> text = BstrText::FromUtf8(utf8);
  if (!text) throw TextAllocationFailed();
  return std::move(*text);
}

}  // namespace

HRESULT HostConnection::Connect() {
  ComRef settings;
  const HRESULT created = activator_.CreateInstance(com::ParseGuid(kSettingsClassId),
                                                    com::ParseGuid(kSettingsInterfaceId), settings);
  if (com::Failed(created)) return created;
  const BstrText name = Text("CTarvel_AVR_programmer");
  const HRESULT registered = TableEntry<HRESULT, BSTR, std::int32_t>(
      settings.get(), kSettingsRegisterPluginEntry)(settings.get(), name.get(), 1);
  if (com::Failed(registered)) return registered;
  // Stored last: a failed creation or registration returns earlier and leaves settings_ as it was.
  settings_ = std::move(settings);
  return com::S_OK;
}

HRESULT HostConnection::TakeHost(void* host_object) {
  host_object_ = ComRef::Share(host_object);
  return host_object_.Query(com::ParseGuid(kHostInterfaceId), host_interface_);
}

void HostConnection::ReleaseHost() {
  host_interface_.Reset();
  host_object_.Reset();
}

std::optional<std::string> HostConnection::PartName() const {
  if (!settings_) return std::nullopt;
  const BstrText name = Text("XMLPARTDESCRIPTION");
  const IID document_iid = com::ParseGuid(kXmlDocumentInterfaceId);
  ComRef document;
  const HRESULT got = TableEntry<HRESULT, const com::OLECHAR*, const IID&, void**>(
      settings_.get(), kSettingsGetObjectEntry)(settings_.get(), name.get(), document_iid,
                                                document.Receive());
  // Both tests are needed, because PartNameOf calls through the document's table and must not be
  // given null.
  if (com::Failed(got) || !document) return std::nullopt;
  return PartNameOf(document.get());
}

std::optional<std::string> PartNameOf(void* document) {
  const BstrText query = Text("//ADMIN/PART_NAME");
  ComRef node;
  const HRESULT selected = TableEntry<HRESULT, BSTR, void**>(
      document, kXmlSelectSingleNodeEntry)(document, query.get(), node.Receive());
  // S_FALSE, the answer for a missing node, is a success code, so com::Failed would let it
  // through.
  if (selected != com::S_OK || !node) return std::nullopt;

  BstrText text;
  const HRESULT read =
      TableEntry<HRESULT, BSTR*>(node.get(), kXmlNodeTextEntry)(node.get(), text.Receive());
  if (com::Failed(read)) return std::nullopt;
  // RequireNoNul returns a reference to the temporary string; it is copied into the result within
  // this statement, so don't split it.
  return RequireNoNul(com::Utf8FromBstr(text.get()), "part name");
}

std::optional<std::string> HostConnection::Setting(const char* section, const char* key) const {
  if (!settings_) return std::nullopt;
  const BstrText section_text = Text(section);
  const BstrText key_text = Text(key);
  BstrText value;
  const HRESULT read = TableEntry<HRESULT, BSTR, BSTR, BSTR*>(
      settings_.get(), kSettingsGetSettingEntry)(settings_.get(), section_text.get(),
                                                 key_text.get(), value.Receive());
  if (read != com::S_OK) return std::nullopt;
  return com::Utf8FromBstr(value.get());
}

std::optional<std::string> HostConnection::HexFileName() const {
  const std::optional<std::string> object_file = Setting("CODE_CREATION", "ObjectFile");
  if (!object_file) return std::nullopt;
  // Checked before the name is used: "main\0.elf" ends in ".elf" by its length and would pass the
  // extension rule.
  RequireNoNul(*object_file, "object file name");
  const std::optional<std::string> save_folder = Setting("CODE_CREATION", "SaveFolder");
  if (!save_folder) return std::nullopt;
  RequireNoNul(*save_folder, "output folder");
  const std::optional<std::string> hex_file = HexFileNameFor(*object_file, *save_folder);
  // A build that made no HEX file still has its ELF executable, which the library programs alike.
  const std::string elf_file = *save_folder + *object_file;
  std::error_code ignored;
  // An ".obj" project never falls back to its object file. The error_code forms keep filesystem
  // trouble from being thrown.
  if (hex_file && !std::filesystem::exists(*hex_file, ignored) && elf_file.ends_with(".elf") &&
      std::filesystem::is_regular_file(elf_file, ignored)) {
    return elf_file;
  }
  // Also reached when neither file exists, so the path returned may name a missing file.
  return hex_file;
}

void HostConnection::Notify() const {
  if (!host_object_) return;
  const BstrText empty = Text("");
  TableEntry<HRESULT, BSTR>(host_object_.get(), kHostNotifyEntry)(host_object_.get(), empty.get());
}

std::optional<std::string> HexFileNameFor(const std::string& object_file,
                                          const std::string& save_folder) {
  constexpr std::size_t kExtension = 4;
  // Keeps the subtraction below from wrapping and refuses a bare ".elf". With "a.elf" (5
  // characters) the extension starts at 1 and "a" remains, so folder "/out/" gives "/out/a.hex".
  if (object_file.size() <= kExtension) return std::nullopt;
  const std::string extension = object_file.substr(object_file.size() - kExtension);
  if (extension != ".elf" && extension != ".obj") return std::nullopt;
  return save_folder + object_file.substr(0, object_file.size() - kExtension) + ".hex";
}

}  // namespace flashet::plugin
