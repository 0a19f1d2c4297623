// Apartments and creation of the layer's classes.

#include "pim/pim_private.h"

#include <pimstore.h>

#include <atomic>

namespace {

// This thread's apartment: how many CoInitializeEx calls are still open and
// of which kind.
struct ThreadApartment {
  // Zero means the thread is in no apartment, and kind then holds no valid choice.
  int initialisations = 0;
  DWORD kind = COINIT_MULTITHREADED;
};

thread_local ThreadApartment t_apartment;

// Threads of the process that are in the multithreaded apartment now.
std::atomic<int> s_multithreadedThreads{0};

typedef HRESULT (*ClassFactory)(REFIID riid, void** object);

struct LayerClass {
  const CLSID* id;
  ClassFactory create;
};

const LayerClass kClasses[] = {
    {&CLSID_Application, &platform::pim::CreateApplication},
};

// Drops the other flags, so that two calls differing only in those count as the same kind.
DWORD ApartmentKind(DWORD flags) {
  return flags & COINIT_APARTMENTTHREADED;
}

}  // namespace

// --- CoInitializeEx -------------------------------------------------------------
HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  DWORD kind = ApartmentKind(dwCoInit);
  if (t_apartment.initialisations > 0) {
    // A refused call leaves the count alone, so it must not be paired with a CoUninitialize.
    if (t_apartment.kind != kind)
      return RPC_E_CHANGED_MODE;
    ++t_apartment.initialisations;
    return S_FALSE;
  }
  t_apartment.kind = kind;
  t_apartment.initialisations = 1;
  // Only the outermost call counts the thread; nested ones returned above.
  if (kind == COINIT_MULTITHREADED)
    s_multithreadedThreads.fetch_add(1);
  return S_OK;
}

// --- CoUninitialize -------------------------------------------------------------
void CoUninitialize() {
  if (t_apartment.initialisations == 0)
    return;
  // The decrement must stay first in the condition: it has to happen for both kinds, while the
  // process count drops only when a multithreaded thread closes its last call.
  if (--t_apartment.initialisations == 0 && t_apartment.kind == COINIT_MULTITHREADED)
    s_multithreadedThreads.fetch_sub(1);
}

// --- CoCreateInstance -----------------------------------------------------------
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  // A thread that never initialised may still create objects while another thread keeps the
  // multithreaded apartment open.
  if (t_apartment.initialisations == 0 && s_multithreadedThreads.load() == 0)
    return CO_E_NOTINITIALIZED;
  if (pUnkOuter)
    return CLASS_E_NOAGGREGATION;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER))
    return REGDB_E_CLASSNOTREG;
  for (const LayerClass& layerClass : kClasses) {
    if (IsEqualGUID(*layerClass.id, rclsid))
      return layerClass.create(riid, ppv);
  }
  return REGDB_E_CLASSNOTREG;
}
