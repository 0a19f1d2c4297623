// Picture files as bitmaps: the shell's loaders and the image decompressor's
// indirect decoder. BMP, PNG, JPEG and GIF (first frame) are understood.
#pragma once

#include "win/types.h"

// Loads a picture file (device path) as a 24-bit DIB section, or null.
HBITMAP SHLoadImageFile(LPCWSTR path);
// Loads a .bmp file (device path) as a DIB section, or null.
HBITMAP SHLoadDIBitmap(LPCWSTR path);

// The decoder asks for the picture's bytes through GetData until it answers 0.
typedef DWORD (*GETDATAFUNC)(LPSTR buffer, DWORD bufferMax, LPARAM lParam);
typedef void (*PROGRESSFUNC)(void* imageRender, BOOL complete, LPARAM lParam);

typedef struct tagDecompressImageInfo {
  DWORD dwSize;            // 60 on the 32-bit platform; at least that here
  LPBYTE pbBuffer;         // the caller's read buffer (may be null)
  DWORD dwBufferMax;
  DWORD dwBufferCurrent;
  HBITMAP* phBM;           // receives the bitmap
  void** ppImageRender;    // progressive rendering: not offered (null)
  int iBitDepth;           // 8 (grey palette), 16 (5-6-5), 24 or 32; 0 = the screen's
  LPARAM lParam;           // handed to the callbacks
  HDC hdc;
  int iScale;              // percent; 0 counts as 100
  int iMaxWidth;           // the picture is shrunk to fit when positive
  int iMaxHeight;
  GETDATAFUNC pfnGetData;
  PROGRESSFUNC pfnImageProgress;
  COLORREF crTransparentOverride;
} DecompressImageInfo;

HRESULT DecompressImageIndirect(DecompressImageInfo* info);
