#pragma once
// The binary interface between in-process components: what a plug-in and its host agree on
// so that either side can be built alone. Written for Linux x86-64 with g++ (Itanium C++ ABI),
// where an object pointer leads to its function table and a member function receives the
// object as its first argument; the layouts below are fixed by that, not by any other header.
//
//   GUID      128-bit identifier, text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
//   HRESULT   signed 32-bit result; negative = failure. Codes as the hosts know them.
//   IUnknown  entries 0-2: QueryInterface, AddRef, Release.
//   IDispatch entries 3-6: GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke.
//   BSTR      UTF-16 text whose 32-bit byte length lies just before its first character,
//             zero-terminated; null is the empty text. Made and freed only by the Sys* calls.
//   VARIANT   a type tag and a value, as far as dispatch calls with integers, texts, Booleans
//             and interfaces need it; DISPPARAMS holds the arguments last-first.
//   Module    an in-process server exports DllGetClassObject, DllCanUnloadNow,
//             DllRegisterServer and DllUnregisterServer with the signatures below.
// An interface is an abstract class without a virtual destructor (a destructor would take
// function-table entries); objects end through Release.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace flashet::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

constexpr HRESULT MakeFailure(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeFailure(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeFailure(0x80004002u);
constexpr HRESULT E_POINTER = MakeFailure(0x80004003u);
constexpr HRESULT E_FAIL = MakeFailure(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeFailure(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeFailure(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeFailure(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeFailure(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeFailure(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeFailure(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = MakeFailure(0x80040201u);
constexpr HRESULT SELFREG_E_TYPELIB = MakeFailure(0x80040200u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeFailure(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeFailure(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeFailure(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeFailure(0x80020006u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeFailure(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeFailure(0x8002000Fu);

constexpr bool Succeeded(HRESULT result) { return result >= 0; }
constexpr bool Failed(HRESULT result) { return result < 0; }
// A system error code (126: module not found) as a result code.
constexpr HRESULT ResultFromSystemError(std::uint32_t code) {
  return MakeFailure(0x80070000u | (code & 0xFFFFu));
}

struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits in either case); throws
// flashet::Error naming the text when it is not one.
GUID ParseGuid(std::string_view text);
// The text form with upper-case digits and braces.
std::string FormatGuid(const GUID& guid);

extern const IID IID_IUnknown;        // {00000000-0000-0000-C000-000000000046}
extern const IID IID_IDispatch;       // {00020400-0000-0000-C000-000000000046}
extern const IID IID_IClassFactory;   // {00000001-0000-0000-C000-000000000046}
extern const IID IID_NULL;            // all zero

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;  // entry 0
  virtual ULONG AddRef() = 0;                                          // entry 1
  virtual ULONG Release() = 0;                                         // entry 2

 protected:
  ~IUnknown() = default;
};

// BSTR allocation. Each returns null when memory cannot be had (or the length does not fit
// the 32-bit prefix); SysFreeString(null) does nothing.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
void SysFreeString(BSTR text);
std::uint32_t SysStringLen(BSTR text);  // characters; 0 for null

// Variant type tags used here.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_BYREF = 0x4000;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class IDispatch;

struct VARIANT {
  VARTYPE vt;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint16_t reserved3;
  union {
    std::int32_t lVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    std::int32_t* plVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    void* byref;
    std::uint64_t record[2];  // keeps the 24-byte size of the 64-bit layout
  };
};
static_assert(sizeof(VARIANT) == 24);

struct DISPPARAMS {
  VARIANT* rgvarg;           // arguments, the last one first
  DISPID* rgdispidNamedArgs;
  std::uint32_t cArgs;
  std::uint32_t cNamedArgs;
};

struct EXCEPINFO {
  std::uint16_t wCode;
  std::uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  std::uint32_t dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  HRESULT scode;
};

constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;

class ITypeInfo;  // never described here: GetTypeInfo answers without one

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;                           // 3
  virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) = 0;  // 4
  virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count,  // 5
                                LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, const IID& iid, LCID locale,                   // 6
                         std::uint16_t flags, DISPPARAMS* parameters, VARIANT* result,
                         EXCEPINFO* exception, std::uint32_t* argument_error) = 0;

 protected:
  ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;  // 3
  virtual HRESULT LockServer(std::int32_t lock) = 0;                                    // 4

 protected:
  ~IClassFactory() = default;
};

// The function at entry `index` of the table of `object`, typed as taking the object first.
// For interfaces the caller knows only by their entry positions (a host's components).
template <typename Result, typename... Arguments>
using EntryFunction = Result (*)(void* object, Arguments...);

template <typename Result, typename... Arguments>
EntryFunction<Result, Arguments...> TableEntry(void* object, std::size_t index) {
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<EntryFunction<Result, Arguments...>>(table[index]);
}

// Exports of an in-process server module.
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

}  // namespace flashet::com
