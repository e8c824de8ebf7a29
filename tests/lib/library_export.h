#pragma once
// A function FlashetLib exports, looked up by name in a handle from dlopen; the test fails when
// the library lacks it.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace flashet::test {

template <typename Function>
Function Export(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  EXPECT_NE(symbol, nullptr) << name;
  return reinterpret_cast<Function>(symbol);
}

}  // namespace flashet::test
