// The plug-in's function table against its interface description: a host built from the .idl
// calls entry 7 + i for the i-th method with the description's parameter types, so every entry
// of IGuiPlugin must sit at that place and take exactly those types (a VARIANT_BOOL* that the
// plug-in wrote as a 32-bit value would overwrite two bytes of the host's).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

#include "plugin/gui_plugin_abi.h"

namespace flashet::test {
namespace {

using plugin::IGuiPlugin;

struct DescribedMethod {
  std::string name;
  int dispatch_id = 0;
  std::string result;
  std::vector<std::string> parameter_types;  // as written, "BSTR*", "long", ...
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The parameter's type: attributes in brackets dropped, the name after the type dropped, the
// '*' kept with the type.
std::string ParameterType(std::string parameter) {
  parameter = std::regex_replace(parameter, std::regex(R"(\[[^\]]*\])"), "");
  parameter = std::regex_replace(parameter, std::regex(R"(\s*\*\s*)"), "* ");
  parameter = Trimmed(parameter);
  const auto last_blank = parameter.find_last_of(' ');
  return last_blank == std::string::npos ? parameter : Trimmed(parameter.substr(0, last_blank));
}

// The methods of `interface name : IDispatch { ... };` in the order they are written.
std::vector<DescribedMethod> DescribedMethods(const std::string& idl, const std::string& name) {
  const std::regex body_pattern("interface\\s+" + name + R"(\s*:\s*IDispatch\s*\{([^}]*)\})");
  std::smatch body;
  if (!std::regex_search(idl, body, body_pattern)) return {};
  const std::string methods_text = body[1];
  const std::regex method_pattern(
      R"(\[\s*id\((\d+)\)[^\]]*\]\s*(\w+)\s+(\w+)\s*\(([^)]*)\)\s*;)");
  std::vector<DescribedMethod> methods;
  for (auto it = std::sregex_iterator(methods_text.begin(), methods_text.end(), method_pattern);
       it != std::sregex_iterator(); ++it) {
    DescribedMethod method;
    method.dispatch_id = std::stoi((*it)[1]);
    method.result = (*it)[2];
    method.name = (*it)[3];
    // Commas inside an attribute list ("[out, retval]") do not separate parameters.
    std::string parameters = std::regex_replace(std::string((*it)[4]), std::regex(R"(\[[^\]]*\])"), "");
    std::stringstream split(parameters);
    for (std::string parameter; std::getline(split, parameter, ',');) {
      if (!Trimmed(parameter).empty()) method.parameter_types.push_back(ParameterType(parameter));
    }
    methods.push_back(method);
  }
  return methods;
}

// The C++ form of each description type, as the function table must take it.
const std::map<std::string, std::type_index>& DescriptionTypes() {
  static const std::map<std::string, std::type_index> types{
      {"long", typeid(std::int32_t)},
      {"BSTR", typeid(com::BSTR)},
      {"BSTR*", typeid(com::BSTR*)},
      {"VARIANT_BOOL*", typeid(com::VARIANT_BOOL*)},
      {"IDispatch*", typeid(com::IDispatch*)},
      {"HRESULT", typeid(com::HRESULT)}};
  return types;
}

struct TableMethod {
  std::type_index result;
  std::vector<std::type_index> parameters;
  std::size_t entry;
  com::DISPID dispatch_id;
};

// Where a virtual member function sits in its class's function table. The Itanium C++ ABI keeps
// a virtual member pointer as 1 + the entry's byte offset in the table.
template <typename Class, typename Result, typename... Parameters>
std::size_t TableEntryOf(Result (Class::*method)(Parameters...)) {
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw{};
  static_assert(sizeof raw == sizeof method);
  std::memcpy(&raw, &method, sizeof raw);
  return (raw.pointer - 1) / sizeof(void*);
}

template <typename Class, typename Result, typename... Parameters>
TableMethod Table(Result (Class::*method)(Parameters...), com::DISPID dispatch_id) {
  return {typeid(Result), {typeid(Parameters)...}, TableEntryOf(method), dispatch_id};
}

const std::map<std::string, TableMethod>& FunctionTable() {
  static const std::map<std::string, TableMethod> table{
      {"GetSetup", Table(&IGuiPlugin::GetSetup, plugin::kDispGetSetup)},
      {"ExecuteCommand", Table(&IGuiPlugin::ExecuteCommand, plugin::kDispExecuteCommand)},
      {"HandleEvent", Table(&IGuiPlugin::HandleEvent, plugin::kDispHandleEvent)},
      {"Init", Table(&IGuiPlugin::Init, plugin::kDispInit)},
      {"SaveFile", Table(&IGuiPlugin::SaveFile, plugin::kDispSaveFile)},
      {"Close", Table(&IGuiPlugin::Close, plugin::kDispClose)}};
  return table;
}

TEST(InterfaceDescription, EveryFunctionTableEntryTakesTheDescribedTypesAtTheDescribedPlace) {
  const std::string idl = ReadFile(FLASHET_PLUGIN_IDL);
  const std::vector<DescribedMethod> described = DescribedMethods(idl, "IGuiPlugin");
  ASSERT_EQ(described.size(), FunctionTable().size()) << "methods read from " FLASHET_PLUGIN_IDL;

  constexpr std::size_t kFirstEntryAfterIDispatch = 7;
  for (std::size_t i = 0; i < described.size(); ++i) {
    const DescribedMethod& method = described[i];
    SCOPED_TRACE(method.name);
    const auto in_table = FunctionTable().find(method.name);
    ASSERT_NE(in_table, FunctionTable().end()) << "not in the function table";
    const TableMethod& entry = in_table->second;
    EXPECT_EQ(entry.entry, kFirstEntryAfterIDispatch + i);
    EXPECT_EQ(entry.dispatch_id, method.dispatch_id);
    ASSERT_EQ(DescriptionTypes().count(method.result), 1u) << "unknown type " << method.result;
    EXPECT_EQ(entry.result, DescriptionTypes().at(method.result));
    ASSERT_EQ(entry.parameters.size(), method.parameter_types.size());
    for (std::size_t p = 0; p < entry.parameters.size(); ++p) {
      const std::string& type = method.parameter_types[p];
      ASSERT_EQ(DescriptionTypes().count(type), 1u) << "unknown type " << type;
      EXPECT_EQ(entry.parameters[p], DescriptionTypes().at(type))
          << "parameter " << p << " is " << type << " in the description";
    }
  }
}

// The reader above, on a description of its own: a check that finds nothing checks nothing.
TEST(InterfaceDescription, TheReaderFindsEachMethodWithItsParameterTypes) {
  const std::vector<DescribedMethod> methods = DescribedMethods(
      "interface IX : IDispatch {\n"
      "  [id(1), helpstring(\"a\")] HRESULT A([in] BSTR name, [out, retval] VARIANT_BOOL* ok);\n"
      "  [id(7)] HRESULT B();\n"
      "  [id(2)] HRESULT C([in] IDispatch *host, [in] long n);\n};",
      "IX");
  ASSERT_EQ(methods.size(), 3u);
  EXPECT_EQ(methods[0].name, "A");
  EXPECT_EQ(methods[0].parameter_types, (std::vector<std::string>{"BSTR", "VARIANT_BOOL*"}));
  EXPECT_EQ(methods[1].dispatch_id, 7);
  EXPECT_TRUE(methods[1].parameter_types.empty());
  EXPECT_EQ(methods[2].parameter_types, (std::vector<std::string>{"IDispatch*", "long"}));
}

}  // namespace
}  // namespace flashet::test
