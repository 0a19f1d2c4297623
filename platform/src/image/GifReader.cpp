// GIF pictures: the first frame, drawn on the logical screen filled with the
// background colour, through giflib's record-by-record reader (so nothing
// past the first frame is read, however many frames the file announces).
#include "hostlib/Gif.h"
#include "image/PictureDecoder.h"

#include <cstdlib>
#include <cstring>

namespace image {

namespace {

using platform::hostlib::GifFunctions;

// Interlaced frames store every 8th row from 0, every 8th from 4, every 4th
// from 2, then every 2nd from 1.
const int kPassStart[] = {0, 4, 2, 1};
// Used with kPassStart by pass number. A frame 10 rows high gets rows 0 and 8, then 4, then 2 and
// 6, then 1, 3, 5, 7 and 9, so the passes together cover each row once.
const int kPassStep[] = {8, 8, 4, 2};

// The bytes belong to the caller of DecodeGif. ReadInput is what moves offset, and never beyond
// size, so size - offset cannot wrap around.
struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

// giflib's read callback. Near the end it hands over just what is left: with 3 bytes remaining and
// 10 wanted it copies 3 and returns 3, and the short count tells giflib that the data ran out.
int ReadInput(GifFileType* file, GifByteType* out, int wanted) {
  MemoryInput* input = static_cast<MemoryInput*>(file->UserData);
  const size_t count = wanted < 0 ? 0 : (input->size - input->offset < static_cast<size_t>(wanted)
                                             ? input->size - input->offset
                                             : static_cast<size_t>(wanted));
  memcpy(out, input->data + input->offset, count);
  input->offset += count;
  return static_cast<int>(count);
}

// Reads one extension; the frame's graphics control sets *transparent to the
// colour index it makes transparent (-1 for none).
bool ReadExtension(const GifFunctions* gif, GifFileType* file, int* transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (gif->DGifGetExtension(file, &code, &block) != GIF_OK)
    return false;
  // block[0] holds the number of data bytes that follow it. A control block giflib cannot parse is
  // not an error here: *transparent keeps its earlier value.
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock control;
    if (gif->DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
      *transparent = control.TransparentColor;
  }
  // The remaining sub-blocks must be read even though nothing uses them, because the next record
  // starts only after the last one. giflib sets block to null there.
  while (block) {
    if (gif->DGifGetExtensionNext(file, &block) != GIF_OK)
      return false;
  }
  return true;
}

void FillBackground(const GifFileType* file, RgbImage* image) {
  const ColorMapObject* map = file->SColorMap;
  // Without a usable palette entry the zeroed pixels from Allocate remain.
  if (!map || file->SBackGroundColor < 0 || file->SBackGroundColor >= map->ColorCount)
    return;  // stays black
  const GifColorType color = map->Colors[file->SBackGroundColor];
  for (int y = 0; y < image->Height(); ++y) {
    uint8_t* out = image->Row(y);
    for (int x = 0; x < image->Width(); ++x, out += 3)
      out[0] = color.Red, out[1] = color.Green, out[2] = color.Blue;
  }
}

// Draws row y of the frame, clipped to the right and bottom edges of the screen. Left and Top need
// no check here because ReadFrame has refused negative ones.
void DrawLine(const GifFileType* file, const ColorMapObject* map, const GifPixelType* line, int y, int transparent,
              RgbImage* image) {
  const GifImageDesc& frame = file->Image;
  const int top = frame.Top + y;
  if (top >= image->Height())
    return;
  uint8_t* row = image->Row(top);
  for (int x = 0; x < frame.Width && frame.Left + x < image->Width(); ++x) {
    const int index = line[x];
    // Skipped pixels keep the background already drawn. A transparent value of -1 matches no
    // index, as indices are 0 to 255.
    if (index == transparent || index >= map->ColorCount)
      continue;
    uint8_t* out = row + (frame.Left + x) * 3;
    out[0] = map->Colors[index].Red, out[1] = map->Colors[index].Green, out[2] = map->Colors[index].Blue;
  }
}

DecodeResult ReadFrame(const GifFunctions* gif, GifFileType* file, int transparent, RgbImage* image) {
  if (gif->DGifGetImageDesc(file) != GIF_OK)
    return DecodeResult::Damaged;
  const GifImageDesc& frame = file->Image;
  // The frame's own palette takes precedence over the one shared by the whole file.
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : file->SColorMap;
  if (!map || !RgbImage::Fits(frame.Width, frame.Height) || frame.Left < 0 || frame.Top < 0)
    return DecodeResult::Damaged;
  // A logical screen of no size is taken to be the frame's extent.
  const int width = file->SWidth > 0 ? file->SWidth : frame.Left + frame.Width;
  // With SHeight 0, a frame 50 rows high at Top 10 gives a height of 60.
  const int height = file->SHeight > 0 ? file->SHeight : frame.Top + frame.Height;
  if (!RgbImage::Fits(width, height))
    return DecodeResult::Damaged;
  // One row's buffer serves the whole frame; Fits has already limited its width to 1 to kMaxSide.
  GifPixelType* line = static_cast<GifPixelType*>(malloc(frame.Width));
  if (!line || !image->Allocate(width, height)) {
    free(line);
    return DecodeResult::NoMemory;
  }
  FillBackground(file, image);
  const int passes = frame.Interlace ? 4 : 1;
  DecodeResult result = DecodeResult::Decoded;
  for (int pass = 0; pass < passes && result == DecodeResult::Decoded; ++pass) {
    const int start = frame.Interlace ? kPassStart[pass] : 0;
    const int step = frame.Interlace ? kPassStep[pass] : 1;
    for (int y = start; y < frame.Height; y += step) {
      // Lines below the screen are read as well, since the compressed rows can only be decoded in
      // sequence. A failed line ends both loops, through the break and then the outer condition.
      if (gif->DGifGetLine(file, line, frame.Width) != GIF_OK) {
        result = DecodeResult::Damaged;
        break;
      }
      DrawLine(file, map, line, y, transparent, image);
    }
  }
  free(line);
  return result;
}

DecodeResult ReadFirstFrame(const GifFunctions* gif, GifFileType* file, RgbImage* image) {
  // Kept across extensions, so the last readable graphics control before the frame decides.
  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (gif->DGifGetRecordType(file, &record) != GIF_OK)
      return DecodeResult::Damaged;
    if (record == IMAGE_DESC_RECORD_TYPE)
      return ReadFrame(gif, file, transparent, image);
    if (record != EXTENSION_RECORD_TYPE || !ReadExtension(gif, file, &transparent))
      return DecodeResult::Damaged;  // the end, or junk, before any frame
  }
}

}  // namespace

DecodeResult DecodeGif(const uint8_t* data, size_t size, RgbImage* image) {
  const GifFunctions* gif = platform::hostlib::Gif(nullptr);
  if (!gif)
    return DecodeResult::NoLibrary;
  MemoryInput input = {data, size, 0};
  int error = 0;
  // giflib keeps &input as UserData for ReadInput, so input has to outlive file.
  GifFileType* file = gif->DGifOpen(&input, ReadInput, &error);
  if (!file)
    return DecodeResult::Damaged;
  const DecodeResult result = ReadFirstFrame(gif, file, image);
  // Reached whether or not the frame was read; the result is already settled, so a failing close
  // does not change it.
  gif->DGifCloseFile(file, &error);
  return result;
}

}  // namespace image
