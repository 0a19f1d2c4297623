// The nodes of a tree view, without a window: each node with its text,
// images, data and state under its parent in order; handles that stay
// unique for the life of the tree (a deleted node's handle never names
// another one), and the rows the open branches show, in order.
#pragma once

#include <commctrl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::commctrl {

class TreeModel {
 public:
  struct Node {
    HTREEITEM handle = nullptr;
    std::u16string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int children = 0;  // what the program said: 0, 1 or I_CHILDRENCALLBACK
    LPARAM param = 0;
    UINT state = 0;
    Node* parent = nullptr;  // null for the roots
    std::vector<Node*> kids;
    int level = 0;
  };

  TreeModel();
  TreeModel(const TreeModel&) = delete;
  TreeModel& operator=(const TreeModel&) = delete;

  // The node of a handle, or null (unknown, deleted, TVI_ROOT, null).
  Node* Find(HTREEITEM handle) const;
  // The invisible node above the roots.
  Node* Top() { return &m_top; }
  const std::vector<Node*>& Roots() const { return m_top.kids; }
  int Count() const { return static_cast<int>(m_nodes.size()); }

  // Inserts under parent (null: a root) after a sibling, first, last or in
  // text order (TVI_FIRST, TVI_LAST, TVI_SORT); a sibling that is not one
  // counts as TVI_LAST.
  Node* Insert(Node* parent, HTREEITEM after, Node data);
  // Removes the node and everything under it.
  void Remove(Node* node);
  // The nodes under node, deepest first, then the node itself.
  std::vector<Node*> Subtree(Node* node) const;
  void SortChildren(Node* parent, bool recurse, PFNTVCOMPARE compare, LPARAM value);

  Node* NextSibling(const Node* node) const;
  Node* PreviousSibling(const Node* node) const;
  // Whether node lies under ancestor (not itself).
  static bool IsUnder(const Node* node, const Node* ancestor);
  // Whether every ancestor is expanded.
  static bool IsShown(const Node* node);

  // The rows of the open branches, in order (made again after changes).
  const std::vector<Node*>& Rows();
  // The node's row, or -1 when a closed branch hides it.
  int RowOf(const Node* node);
  void RowsChanged() { m_rowsValid = false; }

 private:
  void AddRows(const Node* parent);

  Node m_top;
  std::unordered_map<HTREEITEM, std::unique_ptr<Node>> m_nodes;
  uintptr_t m_nextHandle = 0x10;
  std::vector<Node*> m_rows;
  std::unordered_map<const Node*, int> m_rowIndex;
  bool m_rowsValid = true;
};

}  // namespace platform::commctrl
