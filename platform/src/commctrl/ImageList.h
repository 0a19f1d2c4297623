// An image list: equally sized ARGB images with their transparency, and
// the table that hands out HIMAGELIST handles for them. Lists may be drawn
// from one thread while another adds to them (the shell's system lists
// grow as file types are met), so each list guards its images.
#pragma once

#include "gdi/ArgbPixels.h"

#include <commctrl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform::commctrl {

class ImageList {
 public:
  ImageList(int width, int height, UINT flags);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  UINT Flags() const { return m_flags; }
  int Count() const;

  // Cuts a strip (a whole number of images wide; a rest is dropped) into
  // images; returns the first new index, or -1 when the strip holds none.
  int AddStrip(const gdi::ArgbImage& strip);
  // Puts the picture, scaled to the list's size, at index or (-1) at the end.
  int Put(int index, const gdi::ArgbImage& picture);
  bool Remove(int index);
  void SetCount(int count);
  bool Image(int index, gdi::ArgbImage* image) const;
  bool SetOverlay(int image, int overlay);

  COLORREF Background() const;
  COLORREF SetBackground(COLORREF color);

  bool Draw(HDC hdc, int index, int x, int y, int width, int height, COLORREF background, COLORREF foreground,
            UINT style) const;

  std::unique_ptr<ImageList> Duplicate() const;

 private:
  bool DrawLocked(HDC hdc, int index, int x, int y, int width, int height, COLORREF background,
                  COLORREF foreground, UINT style) const;

  const int m_width;
  const int m_height;
  const UINT m_flags;
  mutable std::mutex m_mutex;
  std::vector<gdi::ArgbImage> m_images;
  COLORREF m_background = CLR_NONE;
  int m_overlays[15] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// A picture scaled to width x height (nearest pixel).
gdi::ArgbImage ScaleImage(const gdi::ArgbImage& picture, int width, int height);

// The handle of a new list; a shared one (the system image lists) cannot be
// destroyed.
HIMAGELIST RegisterImageList(std::unique_ptr<ImageList> list, bool shared);
// The list behind a handle, or null (and ERROR_INVALID_HANDLE).
std::shared_ptr<ImageList> FindImageList(HIMAGELIST handle);
// False for an unknown or shared list.
bool DestroyImageList(HIMAGELIST handle);
// Puts another list behind an existing handle.
bool ReplaceImageList(HIMAGELIST handle, std::unique_ptr<ImageList> list);

}  // namespace platform::commctrl
