// What a skin file says about itself in its "info" section: name, author,
// comments and the size of every frame, plus where the file is.
#pragma once

#include <windows.h>

const int kSkinInfoTextChars = 260;

class SkinInfo {
 public:
  SkinInfo();
  virtual ~SkinInfo() {}
  virtual void Release();

  WCHAR path[MAX_PATH];
  int width;
  int height;
  char name[kSkinInfoTextChars];
  char author[kSkinInfoTextChars];
  char comments[kSkinInfoTextChars];
};
