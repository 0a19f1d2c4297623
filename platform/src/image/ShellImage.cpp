// SHLoadImageFile, SHLoadDIBitmap and DecompressImageIndirect, also offered
// by name through the pseudo-modules "aygshell.dll" and "imgdecmp.dll"
// (module/PseudoModules.cpp).
#include "image/ImageDecoder.h"

#include <aygshell.h>

#include <string>

namespace {

// Stops a caller's data callback that never reports the end.
const size_t kMaxPictureBytes = 64u << 20;
const DWORD kMinInfoSize = 60;

// Every failure to read the file, an oversized one included, is reported as ERROR_FILE_NOT_FOUND;
// decoding failures keep the decoder's own code.
HBITMAP LoadFile(LPCWSTR path, int bitsPerPixel) {
  std::string bytes;
  if (!image::ReadDeviceFile(path, &bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  image::DecodeOptions options;
  options.bitsPerPixel = bitsPerPixel;
  DWORD error = ERROR_SUCCESS;
  gdi::Dib* dib = image::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &error);
  if (!dib) {
    SetLastError(error);
    return nullptr;
  }
  return static_cast<HBITMAP>(gdi::RegisterObject(dib));
}

}  // namespace

HBITMAP SHLoadImageFile(LPCWSTR path) { return LoadFile(path, 24); }

HBITMAP SHLoadDIBitmap(LPCWSTR path) { return LoadFile(path, 24); }

HRESULT DecompressImageIndirect(DecompressImageInfo* info) {
  // dwSize is tested before the later fields are read, so a structure declared too short is
  // refused first.
  if (!info || info->dwSize < kMinInfoSize || !info->phBM || !info->pfnGetData)
    return E_INVALIDARG;
  *info->phBM = nullptr;
  std::string bytes;
  char ownBuffer[4096];
  // The caller's buffer is used only when it has both an address and a size; otherwise the 4096
  // bytes on the stack serve.
  LPSTR buffer = info->pbBuffer && info->dwBufferMax ? reinterpret_cast<LPSTR>(info->pbBuffer) : ownBuffer;
  const DWORD bufferSize = buffer == ownBuffer ? sizeof ownBuffer : info->dwBufferMax;
  for (;;) {
    const DWORD read = info->pfnGetData(buffer, bufferSize, info->lParam);
    if (read == 0)
      break;
    // A count above bufferSize would make append read past the buffer.
    if (read > bufferSize || bytes.size() + read > kMaxPictureBytes)
      return E_FAIL;
    bytes.append(buffer, read);
  }
  image::DecodeOptions options;
  // Depth 0 becomes 16 and 4 becomes 8, while 24 passes unchanged. The decoder turns depths it
  // does not offer, such as 12, into 24.
  options.bitsPerPixel = info->iBitDepth == 0 ? 16 : (info->iBitDepth <= 8 ? 8 : info->iBitDepth);
  options.scalePercent = info->iScale;
  options.maxWidth = info->iMaxWidth;
  options.maxHeight = info->iMaxHeight;
  DWORD error = ERROR_SUCCESS;
  gdi::Dib* dib = image::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &error);
  if (!dib)
    return error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : E_FAIL;
  *info->phBM = static_cast<HBITMAP>(gdi::RegisterObject(dib));
  // Called once, after the bitmap handle is stored, and not on any failure.
  if (info->pfnImageProgress)
    info->pfnImageProgress(nullptr, TRUE, info->lParam);
  return S_OK;
}
