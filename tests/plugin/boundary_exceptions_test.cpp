// No C++ exception leaves the plug-in: with every allocation failing, each module export and
// each interface entry answers a result code (E_OUTOFMEMORY where it needed memory) instead of
// letting std::bad_alloc run into a host that only understands result codes.
//
// This program replaces the global operator new, which the loaded plug-in uses too, so that
// allocations can be made to fail for the length of one call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "platform/com/bstr_text.h"
#include "platform/dynlib.h"
#include "plugin/gui_plugin_abi.h"
#include "tests/plugin/plugin_fixture.h"

namespace {

std::atomic<bool> allocations_fail{false};

void* Allocate(std::size_t size) {
  if (allocations_fail.load()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocations_fail.load() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocations_fail.load() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace flashet::test {
namespace {

using com::HRESULT;

// Runs `call` with every allocation failing; an exception that escapes it fails the test.
HRESULT WithoutMemory(const std::function<HRESULT()>& call) {
  HRESULT result = com::S_OK;
  bool escaped = false;
  allocations_fail.store(true);
  try {
    result = call();
  } catch (...) {
    escaped = true;
  }
  allocations_fail.store(false);
  EXPECT_FALSE(escaped) << "an exception crossed the boundary";
  return result;
}

class PluginBoundaryTest : public PluginTest {};

TEST_F(PluginBoundaryTest, EveryExportAndEntryAnswersOutOfMemoryInsteadOfThrowing) {
  const DynamicLibrary module(StagedPlugin());
  const auto get_class_object =
      module.ResolveAs<com::DllGetClassObjectFunction>("DllGetClassObject");
  const auto register_server =
      module.ResolveAs<com::DllRegisterServerFunction>("DllRegisterServer");
  const auto unregister_server =
      module.ResolveAs<com::DllUnregisterServerFunction>("DllUnregisterServer");
  const com::CLSID class_id = com::ParseGuid(plugin::kClassId);

  void* factory_object = nullptr;
  const HRESULT factory_result = WithoutMemory(
      [&] { return get_class_object(class_id, com::IID_IClassFactory, &factory_object); });
  EXPECT_TRUE(factory_result == com::S_OK || factory_result == com::E_OUTOFMEMORY);
  if (factory_object == nullptr) {
    ASSERT_EQ(get_class_object(class_id, com::IID_IClassFactory, &factory_object), com::S_OK);
  }
  auto* factory = static_cast<com::IClassFactory*>(factory_object);

  EXPECT_EQ(WithoutMemory([&] { return register_server(); }), com::E_OUTOFMEMORY);
  EXPECT_EQ(WithoutMemory([&] { return unregister_server(); }), com::E_OUTOFMEMORY);

  void* created = nullptr;
  EXPECT_EQ(WithoutMemory([&] {
              return factory->CreateInstance(nullptr, com::IID_IUnknown, &created);
            }),
            com::E_OUTOFMEMORY);
  EXPECT_EQ(created, nullptr);

  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, com::ParseGuid(plugin::kInterfaceId), &object),
            com::S_OK);
  auto* plugin = static_cast<plugin::IGuiPlugin*>(object);

  com::BSTR xml = nullptr;
  EXPECT_EQ(WithoutMemory([&] { return plugin->GetSetup(&xml); }), com::E_OUTOFMEMORY);
  EXPECT_EQ(xml, nullptr);

  // A name too long for a string's inline buffer, so that reading it needs memory.
  std::u16string long_name = u"ExecuteCommandUnderAnotherName";
  com::OLECHAR* names[] = {long_name.data()};
  com::DISPID id = 0;
  EXPECT_EQ(WithoutMemory([&] {
              return plugin->GetIDsOfNames(com::IID_NULL, names, 1, 0, &id);
            }),
            com::E_OUTOFMEMORY);

  com::VARIANT result{};
  com::DISPPARAMS no_arguments{nullptr, nullptr, 0, 0};
  EXPECT_EQ(WithoutMemory([&] {
              return plugin->Invoke(plugin::kDispGetSetup, com::IID_NULL, 0,
                                    com::DISPATCH_METHOD, &no_arguments, &result, nullptr,
                                    nullptr);
            }),
            com::E_OUTOFMEMORY);

  EXPECT_EQ(WithoutMemory([&] { return plugin->Init(plugin); }), com::E_OUTOFMEMORY);
  // A command always answers S_OK; the missing memory is reported on standard output.
  const Written written = CaptureOutput([&] {
    EXPECT_EQ(WithoutMemory([&] { return plugin->ExecuteCommand(1); }), com::S_OK);
  });
  EXPECT_EQ(written.out, "Error allocating memory\n");
  EXPECT_EQ(WithoutMemory([&] { return plugin->Close(); }), com::S_OK);

  plugin->Release();
  factory->Release();
}

}  // namespace
}  // namespace flashet::test
