// The parse tree of a skin file: one node per element, with its tag name, its
// attributes in source order and its children, under a nameless root.
#pragma once

#include <windows.h>

// Attribute types.
enum : UINT {
  kSkinAttrInteger = 1,
  kSkinAttrString = 2,  // also a bare flag (value null)
  kSkinAttrList = 3,
};

// A stored attribute, or a lookup request for SkinNode::Match. value holds
// the integer (type 1), the string pointer or null for a flag (type 2), or
// the number of integers in list (type 3). It is pointer-sized so that it can
// hold a string.
struct SkinAttribute {
  UINT type;
  const char* name;  // null for the position list
  INT_PTR value;
  int* list;
  UINT matched;
};

inline const char* SkinAttrText(const SkinAttribute* attr) { return reinterpret_cast<const char*>(attr->value); }
inline int SkinAttrInt(const SkinAttribute* attr) { return static_cast<int>(attr->value); }

// Frees what one stored attribute owns (its name, text and list).
void FreeSkinAttribute(SkinAttribute* attr);

class SkinNode {
 public:
  SkinNode();
  // Frees the name, the attributes and the array of children, not the
  // children themselves (see DeleteSkinTree).
  virtual ~SkinNode();

  virtual const char* GetName() const;
  virtual int GetAttrCount() const;
  virtual bool GetAttr(int index, const SkinAttribute** out) const;
  // Fills every request (type and name given) from the first attribute of the
  // same type and name; true when all were matched.
  virtual bool Match(SkinAttribute* requests, int count) const;
  // The first attribute of the type with that name (case-sensitive), or, for
  // a null name, the first nameless one: the position list.
  virtual bool FindAttr(const char* name, UINT type, const SkinAttribute** out) const;
  virtual SkinNode* GetParent() const;
  virtual int GetChildCount() const;
  virtual SkinNode* GetChild(int index) const;

  // Used by the parser. The arrays are heap blocks (malloc) handed over.
  bool SetName(const char* name);
  void SetAttributes(SkinAttribute* attributes, int count);
  void SetParent(SkinNode* parent) { m_parent = parent; }
  void SetChildren(SkinNode** children, int count);

  SkinNode(const SkinNode&) = delete;
  SkinNode& operator=(const SkinNode&) = delete;

 private:
  void FreeAttributes();

  char* m_name;
  SkinAttribute* m_attributes;
  int m_attrCount;
  SkinNode* m_parent;
  SkinNode** m_children;
  int m_childCount;
};

// Frees a whole tree, every child subtree before its node.
void DeleteSkinTree(SkinNode* root);

// A heap copy of text (malloc), or null.
char* CopySkinText(const char* text);
