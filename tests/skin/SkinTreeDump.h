// A compact text form of a skin parse tree for test expectations:
//   name{attr attr}(child child)   attributes: x=5  y="t"  f  list=[1,2]  [1,2]
#pragma once

#include "skin/SkinNode.h"

#include <string>

// A missing name counts as empty text. A string attribute whose value is null stands for a bare
// flag and gives its name alone. Whatever is neither integer nor string is written as a list, and
// SkinAttrInt then supplies the element count.
inline std::string DumpSkinAttr(const SkinAttribute& attr) {
  std::string out = attr.name ? attr.name : "";
  switch (attr.type) {
    case kSkinAttrInteger:
      return out + "=" + std::to_string(SkinAttrInt(&attr));
    case kSkinAttrString:
      return attr.value ? out + "=\"" + SkinAttrText(&attr) + "\"" : out;
    default: {
      // A list without a name starts directly with its bracket, so the two forms read list=[1,2]
      // and [1,2].
      out += attr.name ? "=[" : "[";
      for (int i = 0; i < SkinAttrInt(&attr); ++i)
        out += (i ? "," : "") + std::to_string(attr.list[i]);
      return out + "]";
    }
  }
}

// Calls itself for each child, so a subtree is written depth first, with children in stored order.
// Empty braces and parentheses are left out.
inline std::string DumpSkinNode(const SkinNode* node) {
  std::string out = node->GetName() ? node->GetName() : "";
  if (node->GetAttrCount() > 0) {
    out += "{";
    for (int i = 0; i < node->GetAttrCount(); ++i) {
      const SkinAttribute* attr = nullptr;
      node->GetAttr(i, &attr);
      out += (i ? " " : "") + DumpSkinAttr(*attr);
    }
    out += "}";
  }
  if (node->GetChildCount() > 0) {
    out += "(";
    for (int i = 0; i < node->GetChildCount(); ++i)
      out += (i ? " " : "") + DumpSkinNode(node->GetChild(i));
    out += ")";
  }
  return out;
}

// The root's children, separated by blanks.
inline std::string DumpSkinTree(const SkinNode* root) {
  std::string out;
  for (int i = 0; i < root->GetChildCount(); ++i)
    out += (i ? " " : "") + DumpSkinNode(root->GetChild(i));
  return out;
}
