// The image-list calls.

#include "commctrl/ImageList.h"
#include "user/ControlSupport.h"

#include <new>

using platform::commctrl::FindImageList;
using platform::commctrl::ImageList;

namespace {

// Image lists are reached here by handle: nearly all calls turn the handle into a shared pointer
// with FindImageList, answer a failure value when there is none, and pass the work to the
// ImageList object. The shared pointer is held until the call returns, so the object stays alive
// meanwhile. Bitmaps are first read into ARGB pixels, then masked or scaled, and only then stored.
// New lists get their handle from RegisterImageList, and a change of image size puts another
// object behind the old handle.
constexpr int kMaxImageSide = 4096;

// Both add calls end here: ImageList_Add brings a mask bitmap and no key colour,
// ImageList_AddMasked a key colour and no mask. Either counts only in a list made with ILC_MASK.
// The result is what AddStrip returns, or -1 when the handle is unknown or the image cannot be
// read.
int AddBitmap(HIMAGELIST handle, HBITMAP image, COLORREF key, HBITMAP mask) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  gdi::ArgbImage strip;
  if (!list || !gdi::ReadBitmapArgb(image, &strip, (list->Flags() & ILC_MASK) ? key : CLR_INVALID))
    return -1;
  gdi::ArgbImage maskPixels;
  // A mask that cannot be read is passed over, and the image is still added without it.
  if (mask && (list->Flags() & ILC_MASK) && gdi::ReadBitmapArgb(mask, &maskPixels)) {
    // A mask pixel that is not black marks a transparent one.
    for (size_t i = 0; i < strip.pixels.size(); ++i) {
      // The flat index becomes a column and a row: in a strip 32 wide, pixel 70 is x 6, y 2. A
      // strip without pixels never enters the loop, so its width is not divided by.
      const int x = static_cast<int>(i % static_cast<size_t>(strip.width));
      const int y = static_cast<int>(i / static_cast<size_t>(strip.width));
      // The mask may be smaller than the strip; pixels beyond it stay as they are. The top byte is
      // left out of the test, so only the mask's colour decides, and a marked pixel loses colour
      // and alpha together.
      if (x < maskPixels.width && y < maskPixels.height &&
          (maskPixels.pixels[static_cast<size_t>(y) * maskPixels.width + x] & 0xFFFFFF) != 0)
        strip.pixels[i] = 0;
    }
  }
  return list->AddStrip(strip);
}

}  // namespace

// ------------------------------------------------------------ ImageList_Create
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  // Both sides must lie in 1 to 4096; ImageList_SetIconSize keeps the same limits.
  if (cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A failed allocation gives a null pointer here and not an exception thrown through the API.
  return platform::commctrl::RegisterImageList(
      std::unique_ptr<ImageList>(new (std::nothrow) ImageList(cx, cy, flags)), false);
}

// ------------------------------------------------------------ ImageList_Destroy
BOOL ImageList_Destroy(HIMAGELIST list) {
  if (platform::commctrl::DestroyImageList(list))
    return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// ------------------------------------------------------------ ImageList_GetImageCount
int ImageList_GetImageCount(HIMAGELIST handle) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list ? list->Count() : 0;
}

// ------------------------------------------------------------ ImageList_SetImageCount
BOOL ImageList_SetImageCount(HIMAGELIST handle, UINT count) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  // The count is unsigned, so a caller's -1 arrives as 0xFFFFFFFF and is refused; the largest
  // count accepted is 65535.
  if (!list || count > 0xFFFF)
    return FALSE;
  list->SetCount(static_cast<int>(count));
  return TRUE;
}

// ------------------------------------------------------------ ImageList_Add
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  return AddBitmap(list, image, CLR_INVALID, mask);
}

// ------------------------------------------------------------ ImageList_AddMasked
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  return AddBitmap(list, image, mask, nullptr);
}

// ------------------------------------------------------------ ImageList_ReplaceIcon
int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  gdi::ArgbImage picture;
  if (!list || !platform::user::IconPixels(icon, &picture))
    return -1;
  // The index goes to Put unchecked, negative values included, while ImageList_Replace turns those
  // away first.
  return list->Put(index, picture);
}

// ------------------------------------------------------------ ImageList_Replace
BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  gdi::ArgbImage picture;
  if (!list || index < 0 || !gdi::ReadBitmapArgb(image, &picture))
    return FALSE;
  // The picture is scaled to the list's image size before it is stored. Put answers with an index,
  // and only the one asked for counts as success.
  return list->Put(index, platform::commctrl::ScaleImage(picture, list->Width(), list->Height())) == index;
}

// ------------------------------------------------------------ ImageList_Remove
BOOL ImageList_Remove(HIMAGELIST handle, int index) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list && list->Remove(index);
}

// ------------------------------------------------------------ ImageList_SetBkColor
COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list ? list->SetBackground(color) : CLR_NONE;
}

// ------------------------------------------------------------ ImageList_GetBkColor
COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list ? list->Background() : CLR_NONE;
}

// ------------------------------------------------------------ ImageList_SetOverlayImage
BOOL ImageList_SetOverlayImage(HIMAGELIST handle, int image, int overlay) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list && list->SetOverlay(image, overlay);
}

// ------------------------------------------------------------ ImageList_Draw
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
  // Zero extents ask for the image's full size, and CLR_DEFAULT leaves both colours to the list.
  return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

// ------------------------------------------------------------ ImageList_DrawEx
BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list && list->Draw(hdc, index, x, y, dx, dy, background, foreground, style);
}

// ------------------------------------------------------------ ImageList_GetIcon
HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  gdi::ArgbImage image;
  if (!list || !list->Image(index, &image))
    return nullptr;
  return platform::user::CreateIconFromPixels(image);
}

// ------------------------------------------------------------ ImageList_GetIconSize
BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  // Both pointers are needed: if either is null, neither is written.
  if (!list || !cx || !cy)
    return FALSE;
  *cx = list->Width();
  *cy = list->Height();
  return TRUE;
}

// ------------------------------------------------------------ ImageList_SetIconSize
// The images cannot keep their pixels at another size: the list is made
// again, empty, behind the same handle.
BOOL ImageList_SetIconSize(HIMAGELIST handle, int cx, int cy) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  if (!list || cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide)
    return FALSE;
  // At an unchanged size the list object stays and Remove(-1) empties it, so the images are gone
  // on this path too.
  if (cx == list->Width() && cy == list->Height())
    return list->Remove(-1);
  // Only the new size and the old flags go into the new list. A call that already holds the old
  // object can finish with it.
  return platform::commctrl::ReplaceImageList(handle, std::unique_ptr<ImageList>(new (std::nothrow) ImageList(cx, cy, list->Flags())));
}

// ------------------------------------------------------------ ImageList_Duplicate
HIMAGELIST ImageList_Duplicate(HIMAGELIST handle) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  return list ? platform::commctrl::RegisterImageList(list->Duplicate(), false) : nullptr;
}

// ------------------------------------------------------------ ImageList_LoadImageW
HIMAGELIST ImageList_LoadImageW(HINSTANCE module, LPCWSTR name, int cx, int, COLORREF mask, UINT type, UINT) {
  // Only bitmaps are taken. The width of one image must come from the caller, as the bitmap itself
  // tells only the height.
  if (type != IMAGE_BITMAP || cx <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = LoadBitmapW(module, name);
  BITMAP info = {};
  // The bitmap may have loaded even though its size cannot be read, so it is deleted on this way
  // out.
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
    if (bitmap)
      DeleteObject(bitmap);
    return nullptr;
  }
  // A 64 by 16 bitmap with cx 16 makes a list of 16 by 16 images. With CLR_NONE the list has no
  // ILC_MASK, so AddBitmap ignores the colour passed on below. A bitmap higher than 4096 fails in
  // ImageList_Create.
  HIMAGELIST list = ImageList_Create(cx, info.bmHeight, mask == CLR_NONE ? ILC_COLOR : ILC_MASK, 0, 0);
  // A list that could not take its images is destroyed, so the caller gets a filled list or null.
  if (list && ImageList_AddMasked(list, bitmap, mask) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  // AddBitmap worked on pixels read out of the bitmap, so it can go whether or not the add
  // succeeded.
  DeleteObject(bitmap);
  return list;
}

// ------------------------------------------------------------ ImageList_GetImageInfo
BOOL ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info) {
  std::shared_ptr<ImageList> list = FindImageList(handle);
  if (!list || !info || index < 0 || index >= list->Count())
    return FALSE;
  *info = IMAGEINFO{};
  // Images are reported as lying in one row: at width 16, index 2 spans x 32 to 48, the right edge
  // being exclusive.
  info->rcImage = RECT{index * list->Width(), 0, (index + 1) * list->Width(), list->Height()};
  return TRUE;
}
