#pragma once
// The IDE's settings component, as the shared library flashet-ide-settings.so that the host
// registers under HKEY_CLASSES_ROOT\CLSID\{B283E0E3-...}\InprocServer32 and the plug-in
// creates by class id. The project it answers for is the IDE's current one, process-wide;
// the host program opens it through the export below before running commands.
//   entry 10  "XMLPARTDESCRIPTION" -> the part description as an XML DOM document
//   entry 39  the plug-in registering itself (name and number are recorded)
//   entry 41  CODE_CREATION / ObjectFile and SaveFolder
#include <cstddef>

extern "C" {

// Texts in UTF-8, each with its length in bytes (so that a text may hold a NUL, as a BSTR
// may); null leaves that item out of the project (no part description, no object file, no save
// folder). A part description that is not well-formed XML counts as none.
void FlashetIdeOpenProject(const char* part_description, size_t part_description_length,
                           const char* object_file, size_t object_file_length,
                           const char* save_folder, size_t save_folder_length);
// "<name> <number>" of the last registration through entry 39, or "" when none came.
const char* FlashetIdeRegisteredPlugin();

using FlashetIdeOpenProjectFunction = void (*)(const char*, size_t, const char*, size_t,
                                               const char*, size_t);
using FlashetIdeRegisteredPluginFunction = const char* (*)();
}
