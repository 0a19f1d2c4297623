/*
 * Turns the attributes of a parse-tree node into texts, numbers, lists and positions, and the
 * picture files they name into bitmaps. Lookups with an output argument leave it untouched when
 * the attribute is missing, so a caller can preset a default. A picture part runs from its list
 * through LoadSkinPicture and the context's image cache to FitSkinPicturePart, which compares it
 * with the real bitmap size.
 */
#include "skin/SkinAttributes.h"

#include "foundation/ErrorStack.h"
#include "skin/SkinCanvas.h"
#include "skin/SkinContext.h"
#include "skin/SkinDocument.h"
#include "skin/SkinImageCache.h"

namespace {

const char kNameAttr[] = "name";
const char kEmptyText[] = "";
const char kSourceAttr[] = "src";

// False for a null handle or one GetObjectW cannot describe; *size is then not written, so callers
// test the result first.
bool PictureSize(HBITMAP picture, SIZE* size) {
  BITMAP info = {};
  if (!picture || !GetObjectW(picture, sizeof info, &info))
    return false;
  *size = SIZE{info.bmWidth, info.bmHeight};
  return true;
}

}  // namespace

const char* FindSkinString(const SkinNode* node, const char* name) {
  const SkinAttribute* attr = nullptr;
  return node && node->FindAttr(name, kSkinAttrString, &attr) ? SkinAttrText(attr) : nullptr;
}

bool HasSkinFlag(const SkinNode* node, const char* name) {
  const SkinAttribute* attr = nullptr;
  return node && node->FindAttr(name, kSkinAttrString, &attr);
}

bool FindSkinInt(const SkinNode* node, const char* name, int* value) {
  const SkinAttribute* attr = nullptr;
  if (!node || !node->FindAttr(name, kSkinAttrInteger, &attr))
    return false;
  *value = SkinAttrInt(attr);
  return true;
}

// Hands out the attribute's own pointer, not a copy, and takes the number of entries from its
// value field. Check count before indexing.
bool FindSkinList(const SkinNode* node, const char* name, const int** values, int* count) {
  const SkinAttribute* attr = nullptr;
  if (!node || !node->FindAttr(name, kSkinAttrList, &attr))
    return false;
  *values = attr->list;
  *count = static_cast<int>(attr->value);
  return true;
}

const char* SkinElementName(const SkinNode* node) {
  const char* name = FindSkinString(node, kNameAttr);
  return name ? name : kEmptyText;
}

const char* FindInheritedSkinString(const SkinNode* node, const char* name) {
  for (; node; node = node->GetParent()) {
    const SkinAttribute* attr = nullptr;
    if (node->FindAttr(name, kSkinAttrString, &attr)) {
      const char* text = SkinAttrText(attr);
      // The nearest attribute decides even when it is empty: the search stops here, so an empty
      // text hides one set further up.
      return text && *text ? text : nullptr;
    }
  }
  return nullptr;
}

bool FindSkinPosition(const SkinNode* node, SkinPosition* out) {
  const int* values = nullptr;
  int count = 0;
  // Other counts are refused before anything is indexed. The list 10, 20 gives {10, 20, -1, -1,
  // false}, without touching values[2] or values[3].
  if (!FindSkinList(node, nullptr, &values, &count) || (count != 2 && count != 4))
    return false;
  *out = SkinPosition{values[0], values[1], count == 4 ? values[2] : -1, count == 4 ? values[3] : -1, count == 4};
  return true;
}

HBITMAP LoadSkinPicture(SkinDocument* document, SkinContext* context, const char* file, int bitsPerPixel) {
  if (!document || !context || !context->imageCache || !file)
    return nullptr;
  WCHAR path[MAX_PATH];
  // Length -1 converts the ending null too, so the name and its null must fit in MAX_PATH
  // characters; otherwise the result is 0.
  const int converted = MultiByteToWideChar(CP_ACP, 0, file, -1, path, MAX_PATH);
  if (converted <= 0) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"The picture path %S is too long", file);
    return nullptr;
  }
  if (!document->ResolvePath(path))
    return nullptr;
  return context->imageCache->Load(path, bitsPerPixel);
}

bool ReadSkinPicturePart(SkinDocument* document, SkinNode* node, SkinContext* context, const char* file,
                         int bitsPerPixel, CanvasImageDesc* image) {
  const int* source = nullptr;
  int count = 0;
  if (!FindSkinList(node, kSourceAttr, &source, &count))
    return true;
  if (count != 4)
    return false;
  image->source = SkinRect(source[0], source[1], source[2], source[3]);
  // A picture that does not load still counts as success: image stays null and the fit below does
  // nothing.
  image->image = LoadSkinPicture(document, context, file, bitsPerPixel);
  FitSkinPicturePart(image->image, &image->source, file);
  return true;
}

void FitSkinPicturePart(HBITMAP picture, RECT* source, const char* file) {
  SIZE size;
  if (!source || !PictureSize(picture, &size))
    return;
  if (source->left < 1 && source->top < 1 && source->right < 1 && source->bottom < 1)
    return;  // unset: the whole picture
  // Edges are inclusive, so the last valid column is cx - 1. In a 100x50 picture, [90,0,120,49] is
  // reported and becomes [90,0,99,49].
  if (source->left >= 0 && source->top >= 0 && source->right < size.cx && source->bottom < size.cy &&
      source->left <= source->right && source->top <= source->bottom)
    return;
  TheErrorStack->PushText(__FILE__, __LINE__, u"The part [%d,%d,%d,%d] lies outside the picture %S (%dx%d)",
                          source->left, source->top, source->right, source->bottom, file, size.cx, size.cy);
  *source = RECT{source->left < 0 ? 0 : source->left, source->top < 0 ? 0 : source->top,
                 source->right >= size.cx ? size.cx - 1 : source->right,
                 source->bottom >= size.cy ? size.cy - 1 : source->bottom};
}

// Only reports: the mask is not changed, and a null mask passes silently.
void CheckSkinMaskCovers(HBITMAP mask, int width, int height, const char* file) {
  SIZE size;
  if (PictureSize(mask, &size) && (size.cx < width || size.cy < height))
    TheErrorStack->PushText(__FILE__, __LINE__, u"The mask %S (%dx%d) is smaller than its element (%dx%d)", file,
                            size.cx, size.cy, width, height);
}
