// The off-screen picture of one frame: a 16-bit (5-6-5) bitmap of the skin's
// size, one layer per visible element (rectangle, optional 8-bit mask,
// visibility) and the table of prepared images shared by the frame's
// elements. Each picture is converted once into the canvas formats; the
// images and masks cut from it are views into that converted picture, which
// the canvas owns and frees after them. Elements draw only when the canvas
// asks them to (DrawLayer of the layer's owner during Paint); the canvas also
// answers which layer is under a point, honouring masks.
//
// Transparency bytes of masks and alpha pictures: 0 opaque, 255 fully
// transparent, values between blend. Rectangles include their right and
// bottom pixel.
#pragma once

#include "foundation/RecordArray.h"
#include "skin/CanvasLayerOwner.h"
#include "skin/SkinComponent.h"

#include <windows.h>

#include <cstddef>

// Prepared pixels, 16-bit 5-6-5 or 8-bit grey, rows bottom-up: a DIB section
// (bitmap), memory of the canvas's own (no bitmap), or a view of width x
// height pixels into either (shared: it owns neither).
struct CanvasBitmap {
  HBITMAP bitmap;
  BYTE* bits;  // all the pixels
  int width;
  int height;
  BOOL prepared;
  BYTE* topLeft;      // the top-left pixel shown
  ptrdiff_t rowStep;  // from a row to the one below it
  BOOL shared;
};

struct CanvasLayerDesc {
  CanvasLayerOwner* owner;
  LONG left, top, right, bottom;  // frame coordinates, inclusive
  HBITMAP mask;                   // or null
};

struct CanvasLayer {
  CanvasLayerDesc desc;
  CanvasBitmap maskBits;
  RECT maskSource;  // unset (all -1): the whole mask picture
  BOOL visible;
};

struct CanvasImageDesc {
  int id;          // filled in by the canvas
  HBITMAP image;   // the picture, or null
  HBITMAP alpha;   // its alpha picture, or null
  RECT source;     // part of the picture used (inclusive); all -1 = whole
};

struct CanvasImage {
  CanvasImageDesc desc;
  CanvasBitmap color;
  CanvasBitmap alphaBits;
  RECT alphaSource;
};

class SkinCanvas : public SkinComponent {
 public:
  explicit SkinCanvas(SkinContext* context);
  ~SkinCanvas() override;

  // Makes the memory DC and the canvas bitmap; false when either fails.
  virtual bool Create(int width, int height);
  // Refused when desc is null or its left or top is negative.
  virtual void AddLayer(const CanvasLayerDesc* desc);
  virtual void SetLayerVisible(CanvasLayerOwner* owner, bool visible);
  virtual bool IsLayerVisible(CanvasLayerOwner* owner);
  virtual void FindLayer(CanvasLayerOwner* owner, CanvasLayer** out);
  // The topmost visible layer under (x, y) whose mask is not transparent there.
  virtual void HitTest(int x, int y, CanvasLayer** out);
  // Registers an image (or finds the same picture, alpha and source) and
  // writes its id into desc->id.
  virtual void AddImage(CanvasImageDesc* desc);
  virtual void GetImageSize(int id, SIZE* size);
  // The memory DC, for selecting fonts and colours before DrawText.
  virtual HDC GetDC();
  // Draws image id into the owner's layer: dst in element coordinates
  // (inclusive), src the top-left source pixel, fade 0-255 for alpha images.
  virtual void DrawImage(CanvasLayerOwner* owner, int id, const RECT* dst, const POINT* src, int fade);
  virtual void DrawText(CanvasLayerOwner* owner, const WCHAR* text, int length, const RECT* rect, UINT format);

  // Repaints the window's update area: each visible layer's owner redraws
  // its part, then the area is copied to the window.
  void Paint(HWND window);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The canvas pixels, for tests and for copying to the window.
  const CanvasBitmap& Bitmap() const { return m_canvas; }

  SkinCanvas(const SkinCanvas&) = delete;
  SkinCanvas& operator=(const SkinCanvas&) = delete;

 private:
  // A whole picture converted once into the canvas format of that depth.
  struct ConvertedPicture {
    HBITMAP picture;
    int bitsPerPixel;
    CanvasBitmap pixels;
  };

  static void DestroyConverted(void* element);
  CanvasLayer* LayerOf(CanvasLayerOwner* owner);
  CanvasImage* ImageOf(int id);
  const CanvasBitmap* Converted(HBITMAP picture, int bitsPerPixel);
  // Like PrepareCanvasBitmap, as a view into the converted picture when the
  // rectangle lies inside it.
  bool PrepareView(HBITMAP picture, RECT* rect, int bitsPerPixel, CanvasBitmap* out);
  void CopyImage(const CanvasBitmap& color, int x0, int y0, int width, int height, POINT src);
  void BlendRect(const CanvasImage& image, const CanvasLayer& layer, int x0, int y0, int width, int height, int sx0,
                 int sy0, int mx0, int my0, int fade);

  HDC m_dc;
  HGDIOBJ m_previousBitmap;
  CanvasBitmap m_canvas;
  int m_width;
  int m_height;
  RecordArray<CanvasLayer> m_layers;
  RecordArray<CanvasImage> m_images;
  int m_lastImageId;
  RecordArray<ConvertedPicture> m_converted;
};

// Prepares a bitmap of 16 or 8 bits from a picture's rectangle (an unset or
// empty rectangle means the whole picture), converting the pixels.
bool PrepareCanvasBitmap(HBITMAP picture, RECT* rect, int bitsPerPixel, CanvasBitmap* out);
void FreeCanvasBitmap(CanvasBitmap* bitmap);
