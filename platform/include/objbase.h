// The component object model as far as the device's in-process classes
// need it: interfaces counted by AddRef/Release and found by QueryInterface,
// apartments per thread, and creation of the layer's classes by class id.
//
// The device has one kind of apartment that matters: the multithreaded one.
// Once a thread of the process has joined it, every thread may create
// objects (as threads the platform started, such as a telephony thread, do
// without joining themselves).
#pragma once

#include <windows.h>

typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define CLSCTX_INPROC_SERVER 0x1

inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
    return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i])
      return false;
  }
  return true;
}

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The device's automation objects are reached only through their own
// interfaces; late binding by name is not offered.
struct IDispatch : IUnknown {
 protected:
  ~IDispatch() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// S_OK the first time on a thread, S_FALSE again (each needs its
// CoUninitialize), RPC_E_CHANGED_MODE for another kind of apartment.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
// The layer's classes only (CLSCTX_INPROC_SERVER); REGDB_E_CLASSNOTREG for
// any other, CO_E_NOTINITIALIZED before any thread joined an apartment.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
