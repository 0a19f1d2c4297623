// The library's icon provider (UiObjectId 1): the platform's system image
// lists. One static object with a use count.
#pragma once

#include <windows.h>

class IconProvider {
 public:
  // Slot order is fixed.
  virtual int Reserved();
  // The system image list of small (small non-zero) or large icons; *word
  // is set to 0.
  virtual HIMAGELIST GetSystemImageList(BOOL small, DWORD* word);
  // With no users left it deletes the bitmap it holds; otherwise it drops
  // one use. 0.
  virtual int Release();

  static IconProvider* Instance();
  // Another holder of the provider.
  void AddUse() { ++m_uses; }
  // Takes over a bitmap to delete with the provider.
  void HoldBitmap(HBITMAP bitmap);

 protected:
  IconProvider() = default;
  ~IconProvider();

 private:
  void DeleteBitmap();

  int m_uses = 0;
  HBITMAP m_bitmap = nullptr;
};
