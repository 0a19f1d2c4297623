// One parsed skin file: loads the file through the parser, owns the parse
// tree for one build or info read, searches it and resolves picture paths
// against the skin file's folder.
#pragma once

#include "skin/SkinNode.h"

#include <windows.h>

class SkinDocument {
 public:
  SkinDocument();
  // Frees the path and the tree.
  virtual ~SkinDocument();

  // Reads and parses the file; false for a null path, a file that cannot be
  // read, one beyond kMaxSkinFileBytes or one that does not parse (the
  // reason goes onto the error stack). On failure the document holds no tree.
  virtual bool Load(const WCHAR* path);
  // The nameless root; its children are the file's top-level elements.
  virtual SkinNode* GetRoot();
  // The first node after start (null: the root) in pre-order whose tag is
  // tag (case-sensitive); start itself is never the answer.
  virtual SkinNode* FindNode(const char* tag, SkinNode* start);
  // The same walk, for the first node with a string attribute name whose
  // value equals value without regard to case.
  virtual SkinNode* FindNodeByAttr(const char* name, const char* value, SkinNode* start);
  // Makes a picture path of the skin (MAX_PATH buffer) relative to the skin
  // file's folder, even when it begins with a backslash. False, with path
  // unchanged and the reason on the error stack, for a path with a ".."
  // part (a skin reads only files below its own folder) or a result that
  // does not fit MAX_PATH.
  virtual bool ResolvePath(WCHAR* path);
  virtual void Release();

  const WCHAR* Path() const { return m_path; }

  SkinDocument(const SkinDocument&) = delete;
  SkinDocument& operator=(const SkinDocument&) = delete;

 private:
  SkinNode* Walk(SkinNode* start, bool (*matches)(const SkinNode*, const char*, const char*), const char* key,
                 const char* value);

  WCHAR* m_path;
  SkinNode* m_root;
  const char* m_searchKey;
};

// Skin files are a few kilobytes; anything this large is not a skin.
const DWORD kMaxSkinFileBytes = 1u << 20;
