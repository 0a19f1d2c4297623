// The counting and interface look-up every object of the layer's classes
// shares: it answers IUnknown, IDispatch and its own interface.
#pragma once

#include <objbase.h>

#include <atomic>

namespace platform::com {

template <class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch) || IsEqualGUID(riid, kInterfaceId)) {
      AddRef();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return m_references.fetch_add(1) + 1; }

  ULONG Release() override {
    ULONG left = m_references.fetch_sub(1) - 1;
    if (left == 0)
      delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> m_references{1};
};

// Hands a new object (one reference) out as riid, or drops it.
template <class Object>
HRESULT HandOut(Object* object, REFIID riid, void** result) {
  if (!result)
    return E_POINTER;
  *result = nullptr;
  if (!object)
    return E_OUTOFMEMORY;
  HRESULT answer = object->QueryInterface(riid, result);
  object->Release();
  return answer;
}

}  // namespace platform::com
