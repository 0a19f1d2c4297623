/*
 * Builds and tears down one context as a unit. CreateSkinContext makes the object and calls Init,
 * which hands the context to each part it makes; a failure on the way releases the whole. The
 * private pointers own the parts, while the public ones are copies for callers.
 */
#include "skin/SkinContext.h"

#include "skin/SkinBuilder.h"
#include "skin/SkinElementRegistry.h"
#include "skin/SkinImageCache.h"
#include "skin/SkinSetManager.h"

#include <cstdlib>
#include <new>

SkinContext::SkinContext()
    : setManager(nullptr),
      registry(nullptr),
      builder(nullptr),
      imageCache(nullptr),
      m_keyPath(nullptr),
      m_setManager(nullptr),
      m_registry(nullptr),
      m_builder(nullptr),
      m_imageCache(nullptr) {}

SkinContext::~SkinContext() {
  free(m_keyPath);
  delete m_setManager;
  delete m_registry;
  delete m_builder;
  delete m_imageCache;
}

void SkinContext::Release() { delete this; }

// Call it once: a second call would overwrite the owning pointers without freeing them. The later
// parts are attempted even after one fails, and the final test catches a null.
bool SkinContext::Init(const WCHAR* keyPath) {
  m_keyPath = _wcsdup(keyPath);
  m_setManager = new (std::nothrow) SkinSetManager(this);
  m_registry = new (std::nothrow) SkinElementRegistry(this);
  m_builder = new (std::nothrow) SkinBuilder(this);
  m_imageCache = new (std::nothrow) SkinImageCache(this);
  setManager = m_setManager;
  registry = m_registry;
  builder = m_builder;
  imageCache = m_imageCache;
  return m_keyPath && m_setManager && m_registry && m_builder && m_imageCache;
}

int CreateSkinContext(SkinContext** out, const WCHAR* keyPath) {
  if (!out || !keyPath)
    return -1;
  *out = nullptr;
  SkinContext* context = new (std::nothrow) SkinContext;
  if (!context)
    return -1;
  if (!context->Init(keyPath)) {
    context->Release();
    return -1;
  }
  *out = context;
  return 1;
}
