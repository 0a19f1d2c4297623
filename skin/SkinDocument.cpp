/*
 * Reads a skin file into memory, parses it into a node tree and answers searches on that tree.
 * Load must succeed before a search can find anything, and each new Load deletes the earlier tree,
 * so node pointers from it die. Both searches share Walk, which steps through the tree in
 * pre-order and applies a match function. ResolvePath depends on the path stored by Load, not on
 * the tree.
 */
#include "skin/SkinDocument.h"

#include "foundation/ErrorStack.h"
#include "skin/SkinParser.h"
#include "skin/SkinText.h"

#include <cstdlib>
#include <cstring>

namespace {

const WCHAR kBackslash = u'\\';
const WCHAR kSlash = u'/';

// Reads a whole file of at most kMaxSkinFileBytes into a heap block.
char* ReadSkinFile(const WCHAR* path, DWORD* length) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"Cannot open the skin %s (%u)", path, GetLastError());
    return nullptr;
  }
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  char* bytes = nullptr;
  DWORD read = 0;
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxSkinFileBytes) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"The skin %s is too large", path);
  } else if ((bytes = static_cast<char*>(malloc(size ? size : 1))) == nullptr) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"No memory for the skin %s", path);
  } else if (!ReadFile(file, bytes, size, &read, nullptr) || read != size) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"Cannot read the skin %s (%u)", path, GetLastError());
    free(bytes);
    bytes = nullptr;
  }
  CloseHandle(file);
  *length = read;
  return bytes;
}

// The unused third parameter gives it the signature Walk expects. The name test skips nameless
// nodes such as the root.
bool HasTag(const SkinNode* node, const char* tag, const char*) {
  return node->GetName() && strcmp(node->GetName(), tag) == 0;
}

bool HasStringAttr(const SkinNode* node, const char* name, const char* value) {
  const SkinAttribute* attr = nullptr;
  return node->FindAttr(name, kSkinAttrString, &attr) && SkinAttrText(attr) &&
         SkinCompareNoCase(SkinAttrText(attr), value) == 0;
}

// The node after node in pre-order, or null at the end.
SkinNode* NextInPreOrder(SkinNode* node) {
  if (node->GetChildCount() > 0)
    return node->GetChild(0);
  // With no child to enter, climbs until some level has a next sibling. For a root holding A (with
  // child A1) and B, the order is A, A1, B: A1 is the last child of A, so the step goes up to A
  // and finds B.
  for (; node->GetParent(); node = node->GetParent()) {
    SkinNode* parent = node->GetParent();
    for (int i = 0; i + 1 < parent->GetChildCount(); ++i) {
      if (parent->GetChild(i) == node)
        return parent->GetChild(i + 1);
    }
  }
  return nullptr;
}

// Whether a path holds a ".." part, between either kind of separator.
bool ClimbsOut(const WCHAR* path) {
  const WCHAR* part = path;
  for (const WCHAR* at = path;; ++at) {
    if (*at == kBackslash || *at == kSlash || *at == 0) {
      // Only a part of exactly two dots counts: "a\..\b" is caught, while "a..b" and "..." pass.
      if (at - part == 2 && part[0] == u'.' && part[1] == u'.')
        return true;
      if (*at == 0)
        return false;
      part = at + 1;
    }
  }
}

}  // namespace

SkinDocument::SkinDocument() : m_path(nullptr), m_root(nullptr), m_searchKey(nullptr) {}

SkinDocument::~SkinDocument() {
  free(m_path);
  DeleteSkinTree(m_root);
}

bool SkinDocument::Load(const WCHAR* path) {
  if (!path)
    return false;
  DeleteSkinTree(m_root);
  m_root = nullptr;
  DWORD length = 0;
  char* bytes = ReadSkinFile(path, &length);
  if (!bytes)
    return false;
  free(m_path);
  m_path = _wcsdup(path);
  SkinNode* root = nullptr;
  if (ParseSkin(bytes, length, &root) == kSkinParseOk)
    m_root = root;
  else
    TheErrorStack->PushText(__FILE__, __LINE__, u"%s: %s", path, GetSkinErrorText());
  // The text is freed here, so the tree must not point into it.
  free(bytes);
  return m_root != nullptr;
}

SkinNode* SkinDocument::GetRoot() { return m_root; }

SkinNode* SkinDocument::Walk(SkinNode* start, bool (*matches)(const SkinNode*, const char*, const char*),
                             const char* key, const char* value) {
  if (!m_root || !key)
    return nullptr;
  m_searchKey = key;
  // The walk isn't confined to start's subtree: it goes on to the end of the document. Passing the
  // last match as start therefore finds the next one.
  for (SkinNode* node = NextInPreOrder(start ? start : m_root); node; node = NextInPreOrder(node)) {
    if (matches(node, m_searchKey, value))
      return node;
  }
  return nullptr;
}

SkinNode* SkinDocument::FindNode(const char* tag, SkinNode* start) { return Walk(start, &HasTag, tag, nullptr); }

SkinNode* SkinDocument::FindNodeByAttr(const char* name, const char* value, SkinNode* start) {
  return value ? Walk(start, &HasStringAttr, name, value) : nullptr;
}

bool SkinDocument::ResolvePath(WCHAR* path) {
  if (!path)
    return false;
  if (ClimbsOut(path)) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"The picture %s lies outside the skin's folder", path);
    return false;
  }
  const WCHAR* last = m_path ? wcsrchr(m_path, kBackslash) : nullptr;
  // Without a stored folder the path stays as it is, and that counts as success.
  if (!last)
    return true;
  const size_t folderLength = static_cast<size_t>(last - m_path) + 1;
  const size_t pathLength = wcslen(path);
  // The sum leaves out the terminator, so the longest accepted result is MAX_PATH - 1 characters.
  if (folderLength + pathLength >= MAX_PATH) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"The picture path %s is too long", path);
    return false;
  }
  // Shifts the path and its terminator right to make room for the folder; the ranges may overlap,
  // hence memmove. With "C:\skins\a.xml" the folder takes 9 characters, so "b.bmp" moves to index
  // 9.
  memmove(path + folderLength, path, (pathLength + 1) * sizeof(WCHAR));
  memcpy(path, m_path, folderLength * sizeof(WCHAR));
  return true;
}

void SkinDocument::Release() { delete this; }
