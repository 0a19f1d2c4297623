/*
 * Turns a picture path and depth into a bitmap, decoding on the first request and answering later
 * ones from its rows. Load searches the rows, lets FindDecoder bind one of two loader functions,
 * and stores the outcome in a row that owns both the bitmap and a copy of the path. The bound
 * functions live in the loaded libraries, so these are freed only with the cache.
 */
#include "skin/SkinImageCache.h"

#include "foundation/ErrorStack.h"

#include <cstdlib>

namespace {

const WCHAR kShellLibrary[] = u"aygshell.dll";
const WCHAR kDecoderLibrary[] = u"imgdecmp.dll";
const WCHAR kShellLoadName[] = u"SHLoadImageFile";
const WCHAR kDecompressName[] = u"DecompressImageIndirect";
// The size of the decoder's information record on the platform.
const DWORD kDecompressInfoSize = 60;
const int kFullScale = 100;
const int kLargestSide = 10000;

const WCHAR* s_shellLibrary = kShellLibrary;
const WCHAR* s_decoderLibrary = kDecoderLibrary;

// The decoder calls this for each piece of the file; lParam is the handle Decode put in its
// record. A result of 0 means end of file or a failed read alike.
DWORD ReadPictureBytes(LPSTR buffer, DWORD bufferMax, LPARAM lParam) {
  HANDLE file = reinterpret_cast<HANDLE>(lParam);
  DWORD read = 0;
  if (file == INVALID_HANDLE_VALUE || !ReadFile(file, buffer, bufferMax, &read, nullptr))
    return 0;
  return read;
}

void IgnoreProgress(void*, BOOL, LPARAM) {}

}  // namespace

// The strings are not copied and must outlive their use. A cache that has already bound a loader
// keeps it.
void SkinImageCache::SetLibraryNamesForTesting(const WCHAR* shell, const WCHAR* decoder) {
  s_shellLibrary = shell ? shell : kShellLibrary;
  s_decoderLibrary = decoder ? decoder : kDecoderLibrary;
}

SkinImageCache::SkinImageCache(SkinContext* context)
    : SkinComponent(context),
      m_rows(&DestroyRow),
      m_decoderLibrary(nullptr),
      m_decompress(nullptr),
      m_buffer(nullptr),
      m_shellLibrary(nullptr),
      m_shellLoad(nullptr),
      m_requests(0),
      m_failures(0) {}

SkinImageCache::~SkinImageCache() {
  m_rows.Clear();
  free(m_buffer);
  if (m_shellLibrary)
    FreeLibrary(m_shellLibrary);
  if (m_decoderLibrary)
    FreeLibrary(m_decoderLibrary);
}

void SkinImageCache::DestroyRow(void* row) {
  Row* r = static_cast<Row*>(row);
  if (r->bitmap)
    DeleteObject(r->bitmap);
  free(r->path);
}

bool SkinImageCache::FindDecoder() {
  if (m_shellLoad || m_decompress)
    return true;
  if (!m_shellLibrary)
    m_shellLibrary = LoadLibraryW(s_shellLibrary);
  if (m_shellLibrary)
    m_shellLoad = reinterpret_cast<ShellLoadFunction>(GetProcAddressW(m_shellLibrary, kShellLoadName));
  if (m_shellLoad)
    return true;
  if (!m_decoderLibrary)
    m_decoderLibrary = LoadLibraryW(s_decoderLibrary);
  if (m_decoderLibrary)
    m_decompress = reinterpret_cast<DecompressFunction>(GetProcAddressW(m_decoderLibrary, kDecompressName));
  if (m_decompress)
    return true;
  // A decoder library without the function is dropped and loaded anew at the next attempt, whereas
  // the shell library stays loaded and only its function is looked up again.
  if (m_decoderLibrary)
    FreeLibrary(m_decoderLibrary);
  m_decoderLibrary = nullptr;
  return false;
}

HBITMAP SkinImageCache::Decode(const WCHAR* path, int bitsPerPixel) {
  // One buffer, made at the first decode, serves all later ones.
  if (!m_buffer && !(m_buffer = static_cast<BYTE*>(malloc(kSkinDecodeBufferBytes))))
    return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return nullptr;
  HBITMAP bitmap = nullptr;
  DecompressImageInfo info = {};
  info.dwSize = kDecompressInfoSize;
  info.pbBuffer = m_buffer;
  info.dwBufferMax = kSkinDecodeBufferBytes;
  info.dwBufferCurrent = 0;
  info.phBM = &bitmap;
  info.ppImageRender = nullptr;
  info.iBitDepth = bitsPerPixel ? bitsPerPixel : GetDeviceCaps(nullptr, BITSPIXEL);
  info.lParam = reinterpret_cast<LPARAM>(file);
  info.hdc = nullptr;
  info.iScale = kFullScale;
  info.iMaxWidth = kLargestSide;
  info.iMaxHeight = kLargestSide;
  info.pfnGetData = &ReadPictureBytes;
  info.pfnImageProgress = &IgnoreProgress;
  info.crTransparentOverride = CLR_INVALID;
  const HRESULT result = m_decompress(&info);
  // The file has to stay open until the decoder returns, because ReadPictureBytes reads from it
  // during that call.
  CloseHandle(file);
  if (FAILED(result)) {
    if (bitmap)
      DeleteObject(bitmap);
    // Set last, after CloseHandle and DeleteObject, so that Load reports this code.
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return bitmap;
}

HBITMAP SkinImageCache::Load(const WCHAR* path, int bitsPerPixel) {
  if (!path)
    return nullptr;
  ++m_requests;
  for (int i = 0; i < m_rows.count; ++i) {
    const Row& row = m_rows.items[i];
    // The depth is compared as requested: 0 and 16 make two rows for one path even on a 16-bit
    // screen.
    if (row.bitsPerPixel == bitsPerPixel && _wcsicmp(row.path, path) == 0)
      return row.bitmap;
  }
  if (!FindDecoder()) {
    ++m_failures;
    TheErrorStack->PushText(__FILE__, __LINE__, u"No picture decoder for %s", path);
    return nullptr;
  }
  // Clears a code left by earlier calls, which the failure message would otherwise print.
  SetLastError(ERROR_SUCCESS);
  HBITMAP bitmap = m_shellLoad ? m_shellLoad(path) : Decode(path, bitsPerPixel);
  WCHAR* copy = bitmap ? _wcsdup(path) : nullptr;
  Row* row = copy ? m_rows.AddKeeping(1) : nullptr;
  // Reached without a bitmap, without a path copy or without a row; whichever parts were made are
  // freed.
  if (!row) {
    ++m_failures;
    TheErrorStack->PushText(__FILE__, __LINE__, u"Cannot load the picture %s (%u)", path, GetLastError());
    free(copy);
    if (bitmap)
      DeleteObject(bitmap);
    return nullptr;
  }
  *row = Row{bitmap, copy, bitsPerPixel, 1};
  return bitmap;
}
