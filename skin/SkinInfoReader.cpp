/*
 * Copies a document's description and frame size into a SkinInfo. Read finds the node and settles
 * who owns the object, while ReadNode checks every attribute before it writes a field, so a failed
 * read leaves a caller's own object unchanged.
 */
#include "skin/SkinInfoReader.h"

#include "foundation/ErrorStack.h"
#include "skin/SkinAttributes.h"
#include "skin/SkinDocument.h"
#include "skin/SkinInfo.h"

#include <cstring>
#include <new>

namespace {

const char kInfoTag[] = "info";

void CopyText(char* out, const char* text) {
  // strncpy adds no terminator when the text fills the limit, so the last of the 260 bytes is set
  // by hand and longer texts are cut to 259.
  strncpy(out, text ? text : "", kSkinInfoTextChars - 1);
  out[kSkinInfoTextChars - 1] = 0;
}

bool ReadNode(const SkinNode* node, SkinInfo* info) {
  if (!node) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"Info section is missing!");
    return false;
  }
  SkinAttribute texts[3] = {{kSkinAttrString, "name", 0, nullptr, 0},
                            {kSkinAttrString, "author", 0, nullptr, 0},
                            {kSkinAttrString, "comments", 0, nullptr, 0}};
  const int* size = nullptr;
  int count = 0;
  if (!node->Match(texts, 3) || !FindSkinList(node, nullptr, &size, &count) || count != 2) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"Info section has wrong attributes!");
    return false;
  }
  info->width = size[0];
  info->height = size[1];
  CopyText(info->name, SkinAttrText(&texts[0]));
  CopyText(info->author, SkinAttrText(&texts[1]));
  CopyText(info->comments, SkinAttrText(&texts[2]));
  return true;
}

}  // namespace

bool SkinInfoReader::Read(SkinDocument* document, SkinInfo** info) {
  if (!document || !info)
    return false;
  // Remembered before the allocation, so that a failure deletes only an object made here.
  const bool made = *info == nullptr;
  if (made && !(*info = new (std::nothrow) SkinInfo))
    return false;
  if (ReadNode(document->FindNode(kInfoTag, nullptr), *info))
    return true;
  if (made) {
    (*info)->Release();
    *info = nullptr;
  }
  return false;
}
