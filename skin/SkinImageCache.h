// Loads each picture file of the skins once per program run, through the
// platform's picture loaders ("aygshell.dll" SHLoadImageFile, else
// "imgdecmp.dll" DecompressImageIndirect), and keeps the bitmaps until the
// context goes.
#pragma once

#include "foundation/RecordArray.h"
#include "skin/SkinComponent.h"

#include <imgdecmp.h>
#include <windows.h>

class SkinImageCache : public SkinComponent {
 public:
  explicit SkinImageCache(SkinContext* context);
  // Frees both libraries, the decode buffer and every bitmap.
  ~SkinImageCache() override;

  // The picture at a device path, decoded at bitsPerPixel (0: the screen's)
  // when the decoder can choose. A path is decoded once per depth; the
  // bitmap belongs to the cache. A picture that cannot be loaded gives null,
  // puts the reason on the error stack and is tried again on the next
  // request.
  virtual HBITMAP Load(const WCHAR* path, int bitsPerPixel);

  // Requests and failed requests so far, so that a build can tell a skin
  // none of whose pictures loaded.
  DWORD Requests() const { return m_requests; }
  DWORD Failures() const { return m_failures; }

  // Tests name other libraries (null: the usual ones) to reach the decoder
  // path or to have no decoder at all.
  static void SetLibraryNamesForTesting(const WCHAR* shell, const WCHAR* decoder);

  SkinImageCache(const SkinImageCache&) = delete;
  SkinImageCache& operator=(const SkinImageCache&) = delete;

 private:
  struct Row {
    HBITMAP bitmap;
    WCHAR* path;
    int bitsPerPixel;
    BYTE loaded;
  };
  typedef HBITMAP (*ShellLoadFunction)(LPCWSTR path);
  typedef HRESULT (*DecompressFunction)(DecompressImageInfo* info);

  bool FindDecoder();
  HBITMAP Decode(const WCHAR* path, int bitsPerPixel);
  static void DestroyRow(void* row);

  RecordArray<Row> m_rows;
  HMODULE m_decoderLibrary;
  DecompressFunction m_decompress;
  BYTE* m_buffer;
  HMODULE m_shellLibrary;
  ShellLoadFunction m_shellLoad;
  DWORD m_requests;
  DWORD m_failures;
};

// The size of the decode buffer the decoder reads the file through.
const DWORD kSkinDecodeBufferBytes = 32768;
