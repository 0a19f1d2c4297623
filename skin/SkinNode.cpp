/*
 * Keeps a tree of nodes in which each node owns its name, its attribute records and its array of
 * child pointers, but not the child nodes. Setters take over or copy what they are given and
 * release what it replaces. Lookups hand out pointers into the node's own storage, so results last
 * only until the attributes are replaced or the node is deleted. SetChildren also points the
 * children back at their parent, and DeleteSkinTree is the way to free a whole tree.
 */
#include "skin/SkinNode.h"

#include <cstdlib>
#include <cstring>

char* CopySkinText(const char* text) {
  if (!text)
    return nullptr;
  const size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy)
    memcpy(copy, text, length + 1);
  return copy;
}

void FreeSkinAttribute(SkinAttribute* attr) {
  free(const_cast<char*>(attr->name));
  // Only the string type keeps a pointer in value; for integers and lists it is a plain number
  // that must not reach free.
  if (attr->type == kSkinAttrString)
    free(reinterpret_cast<char*>(attr->value));
  free(attr->list);
  // Zeroing the record makes a second call on it harmless, since free accepts null.
  memset(attr, 0, sizeof *attr);
}

SkinNode::SkinNode()
    : m_name(nullptr), m_attributes(nullptr), m_attrCount(0), m_parent(nullptr), m_children(nullptr), m_childCount(0) {}

SkinNode::~SkinNode() {
  free(m_name);
  FreeAttributes();
  free(m_children);
}

void SkinNode::FreeAttributes() {
  for (int i = 0; i < m_attrCount; ++i)
    FreeSkinAttribute(&m_attributes[i]);
  free(m_attributes);
  m_attributes = nullptr;
  m_attrCount = 0;
}

const char* SkinNode::GetName() const { return m_name; }
int SkinNode::GetAttrCount() const { return m_attrCount; }
SkinNode* SkinNode::GetParent() const { return m_parent; }
int SkinNode::GetChildCount() const { return m_childCount; }

bool SkinNode::GetAttr(int index, const SkinAttribute** out) const {
  if (!out || index < 0 || index >= m_attrCount)
    return false;
  *out = &m_attributes[index];
  return true;
}

SkinNode* SkinNode::GetChild(int index) const {
  if (index < 0 || index >= m_childCount)
    return nullptr;
  return m_children[index];
}

bool SkinNode::FindAttr(const char* name, UINT type, const SkinAttribute** out) const {
  if (!out)
    return false;
  *out = nullptr;
  for (int i = 0; i < m_attrCount; ++i) {
    const SkinAttribute& attr = m_attributes[i];
    if (attr.type != type)
      continue;
    const bool sameName = name ? (attr.name && strcmp(attr.name, name) == 0) : attr.name == nullptr;
    if (sameName) {
      *out = &attr;
      return true;
    }
  }
  return false;
}

// The outer loop follows source order and a matched request is closed, so the first fitting
// attribute wins. value and list are borrowed from the node and must not be freed through the
// request. On false, requests with matched set are still filled in.
bool SkinNode::Match(SkinAttribute* requests, int count) const {
  if (!requests)
    return false;
  for (int r = 0; r < count; ++r)
    requests[r].matched = 0;
  for (int i = 0; i < m_attrCount; ++i) {
    const SkinAttribute& attr = m_attributes[i];
    if (!attr.name)
      continue;
    for (int r = 0; r < count; ++r) {
      SkinAttribute& request = requests[r];
      if (request.matched || request.type != attr.type || !request.name || strcmp(request.name, attr.name) != 0)
        continue;
      request.value = attr.value;
      request.list = attr.list;
      request.matched = 1;
    }
  }
  for (int r = 0; r < count; ++r) {
    if (!requests[r].matched)
      return false;
  }
  return true;
}

bool SkinNode::SetName(const char* name) {
  char* copy = nullptr;
  if (name) {
    // Copying before the old name is freed keeps that name when memory runs out, and lets name
    // point at the current one.
    copy = CopySkinText(name);
    if (!copy)
      return false;
  }
  free(m_name);
  m_name = copy;
  return true;
}

void SkinNode::SetAttributes(SkinAttribute* attributes, int count) {
  FreeAttributes();
  m_attributes = attributes;
  m_attrCount = attributes ? count : 0;
}

void SkinNode::SetChildren(SkinNode** children, int count) {
  // Only the pointer array is freed; the old child nodes stay alive and keep their parent pointer.
  free(m_children);
  m_children = children;
  m_childCount = children ? count : 0;
  for (int i = 0; i < m_childCount; ++i) {
    if (m_children[i])
      m_children[i]->SetParent(this);
  }
}

void DeleteSkinTree(SkinNode* root) {
  if (!root)
    return;
  // The children go first because the destructor frees the array that leads to them. Null entries
  // end in the check above.
  for (int i = 0; i < root->GetChildCount(); ++i)
    DeleteSkinTree(root->GetChild(i));
  delete root;
}
