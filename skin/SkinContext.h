// The skin engine's front object: the skin-set manager, the kind registry,
// the builder and the image cache of one program, reached through it. The
// main window makes one at start-up and keeps it for the program's life.
#pragma once

#include <windows.h>

class SkinBuilder;
class SkinElementRegistry;
class SkinImageCache;
class SkinSetManager;

class SkinContext {
 public:
  SkinContext();
  // Frees the key path and deletes the set manager, the registry, the
  // builder (with every frame list it still holds) and the image cache.
  virtual ~SkinContext();
  virtual void Release();

  // Keeps a copy of the application's registry key path and makes the four
  // parts; false when memory runs out (the parts made are freed by the
  // destructor).
  [[nodiscard]] bool Init(const WCHAR* keyPath);
  const WCHAR* KeyPath() const { return m_keyPath; }

  // For the context's users; owned by the context.
  SkinSetManager* setManager;
  SkinElementRegistry* registry;
  SkinBuilder* builder;
  SkinImageCache* imageCache;

  SkinContext(const SkinContext&) = delete;
  SkinContext& operator=(const SkinContext&) = delete;

 private:
  WCHAR* m_keyPath;
  SkinSetManager* m_setManager;
  SkinElementRegistry* m_registry;
  SkinBuilder* m_builder;
  SkinImageCache* m_imageCache;
};

// Makes and initialises a context: 1, or -1 for a null argument or when
// memory runs out (then *out is null).
int CreateSkinContext(SkinContext** out, const WCHAR* keyPath);
