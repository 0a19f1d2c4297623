// Reading an element's attributes from its parse-tree node, and loading the
// pictures they name: the conventions every element kind follows.
#pragma once

#include "skin/SkinGeometry.h"
#include "skin/SkinNode.h"

#include <windows.h>

class SkinContext;
class SkinDocument;

// The text of a string attribute; null when it is missing or a bare flag.
const char* FindSkinString(const SkinNode* node, const char* name);
// Whether a string attribute (a bare flag, or one with text) is present.
bool HasSkinFlag(const SkinNode* node, const char* name);
bool FindSkinInt(const SkinNode* node, const char* name, int* value);
// A list attribute; a null name is the position list.
bool FindSkinList(const SkinNode* node, const char* name, const int** values, int* count);
// The element's "name", or the empty text.
const char* SkinElementName(const SkinNode* node);
// A string attribute of the node or, when the node has none, of its nearest
// ancestor that has one; null when that text is missing or empty.
const char* FindInheritedSkinString(const SkinNode* node, const char* name);

// Position list: x, y and, with 4 numbers, width and height (else -1).
struct SkinPosition {
  int x, y, width, height;
  bool hasSize;  // the list held 4 numbers
};
bool FindSkinPosition(const SkinNode* node, SkinPosition* out);

// Resolves a picture path of the skin against the skin file and loads it
// through the context's image cache at the depth asked. Null (the reason on
// the error stack) for a path that is refused or a picture that cannot be
// loaded.
HBITMAP LoadSkinPicture(SkinDocument* document, SkinContext* context, const char* file, int bitsPerPixel);

struct CanvasImageDesc;

// The picture part of an element: "src" (exactly 4 numbers: x, y, width,
// height) of file, loaded at bitsPerPixel and cut to the picture. Without
// "src" nothing is loaded and the part stays unset. False for a "src" of
// another count.
bool ReadSkinPicturePart(SkinDocument* document, SkinNode* node, SkinContext* context, const char* file,
                         int bitsPerPixel, CanvasImageDesc* image);

// Cuts a source rectangle (inclusive) to the picture it is taken from; an
// outside part is reported on the error stack. Nothing for a null picture
// or an unset rectangle.
void FitSkinPicturePart(HBITMAP picture, RECT* source, const char* file);
// Reports on the error stack a mask or alpha picture that covers less than
// width x height pixels: the uncovered part is neither drawn nor hit.
void CheckSkinMaskCovers(HBITMAP mask, int width, int height, const char* file);
